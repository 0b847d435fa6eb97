#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The looks of the shared controls. Each control reads its sizes and colours
// from one of these, so no screen repeats them.

struct CardLook {
    Q_GADGET
    QML_VALUE_TYPE(cardLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal elevation MEMBER elevation CONSTANT)
    Q_PROPERTY(qreal margin MEMBER margin CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth CONSTANT)
    Q_PROPERTY(QColor borderColor MEMBER borderColor CONSTANT)

public:
    QColor color;
    qreal elevation = 0;
    qreal margin = 0;
    qreal radius = 0;
    qreal borderWidth = 0;
    QColor borderColor;
};

struct InputLook {
    Q_GADGET
    QML_VALUE_TYPE(inputLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(qreal padding MEMBER padding CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(qreal idleBorderWidth MEMBER idleBorderWidth CONSTANT)
    Q_PROPERTY(QColor idleBorderColor MEMBER idleBorderColor CONSTANT)
    Q_PROPERTY(qreal focusBorderWidth MEMBER focusBorderWidth CONSTANT)
    Q_PROPERTY(QColor focusBorderColor MEMBER focusBorderColor CONSTANT)
    Q_PROPERTY(qreal errorBorderWidth MEMBER errorBorderWidth CONSTANT)
    Q_PROPERTY(QColor errorBorderColor MEMBER errorBorderColor CONSTANT)
    Q_PROPERTY(QColor labelColor MEMBER labelColor CONSTANT)
    Q_PROPERTY(QColor hintColor MEMBER hintColor CONSTANT)
    Q_PROPERTY(QColor iconColor MEMBER iconColor CONSTANT)
    Q_PROPERTY(qreal height MEMBER height CONSTANT)
    Q_PROPERTY(qreal iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(qreal iconGap MEMBER iconGap CONSTANT)
    Q_PROPERTY(qreal trailingInset MEMBER trailingInset CONSTANT)
    Q_PROPERTY(qreal trailingGap MEMBER trailingGap CONSTANT)
    Q_PROPERTY(qreal labelSize MEMBER labelSize CONSTANT)
    Q_PROPERTY(qreal floatedLabelSize MEMBER floatedLabelSize CONSTANT)
    Q_PROPERTY(qreal floatedLabelTop MEMBER floatedLabelTop CONSTANT)
    Q_PROPERTY(QFont textFont MEMBER textFont CONSTANT)
    Q_PROPERTY(QColor textColor MEMBER textColor CONSTANT)
    Q_PROPERTY(QColor selectionColor MEMBER selectionColor CONSTANT)
    Q_PROPERTY(QColor selectedTextColor MEMBER selectedTextColor CONSTANT)
    Q_PROPERTY(qreal textTop MEMBER textTop CONSTANT)
    Q_PROPERTY(qreal textHeight MEMBER textHeight CONSTANT)
    Q_PROPERTY(qreal messageGap MEMBER messageGap CONSTANT)

public:
    QColor fill;
    qreal padding = 0; // on all four sides
    qreal radius = 0;
    qreal idleBorderWidth = 0;
    QColor idleBorderColor;
    qreal focusBorderWidth = 0;
    QColor focusBorderColor;
    qreal errorBorderWidth = 0;
    QColor errorBorderColor;
    QColor labelColor;
    QColor hintColor;
    QColor iconColor; // leading and trailing
    qreal height = 0; // of the box, without the message under it
    qreal iconSize = 0;
    qreal iconGap = 0; // between the leading icon and the text
    qreal trailingInset = 0; // from the box's end to the trailing button
    qreal trailingGap = 0; // between the text and the trailing button
    // The label sits in the middle at labelSize and floats to the top at the smaller size.
    qreal labelSize = 0;
    qreal floatedLabelSize = 0;
    qreal floatedLabelTop = 0;
    QFont textFont; // of the typed text and the hint
    QColor textColor;
    QColor selectionColor;
    QColor selectedTextColor;
    qreal textTop = 0; // of the typed line within the box
    qreal textHeight = 0;
    qreal messageGap = 0; // between the box and the field's message
};

// Filled, outlined and text buttons; the outlined and text buttons have a
// transparent container.
struct ButtonLook {
    Q_GADGET
    QML_VALUE_TYPE(buttonLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(qreal minHeight MEMBER minHeight CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding CONSTANT)
    Q_PROPERTY(qreal verticalPadding MEMBER verticalPadding CONSTANT)
    Q_PROPERTY(qreal iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(qreal iconSpacing MEMBER iconSpacing CONSTANT)
    Q_PROPERTY(qreal spinnerSize MEMBER spinnerSize CONSTANT)
    Q_PROPERTY(QFont labelFont MEMBER labelFont CONSTANT)
    Q_PROPERTY(QColor container MEMBER container CONSTANT)
    Q_PROPERTY(QColor content MEMBER content CONSTANT)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth CONSTANT)
    Q_PROPERTY(QColor borderColor MEMBER borderColor CONSTANT)

public:
    qreal minHeight = 0;
    qreal radius = 0;
    qreal horizontalPadding = 0;
    qreal verticalPadding = 0;
    qreal iconSize = 0;
    qreal iconSpacing = 0; // between the label and its icons
    qreal spinnerSize = 0; // the progress indicator that stands in for the content while busy
    QFont labelFont;
    QColor container;
    QColor content; // label and icon
    qreal borderWidth = 0;
    QColor borderColor;
};

struct IconButtonLook {
    Q_GADGET
    QML_VALUE_TYPE(iconButtonLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QColor iconColor MEMBER iconColor CONSTANT)
    Q_PROPERTY(qreal highlightRadius MEMBER highlightRadius CONSTANT)
    Q_PROPERTY(qreal size MEMBER size CONSTANT)
    Q_PROPERTY(qreal padding MEMBER padding CONSTANT)
    Q_PROPERTY(qreal iconSize MEMBER iconSize CONSTANT)

public:
    QColor iconColor;
    qreal highlightRadius = 0; // of the hover and press highlight
    qreal size = 0; // width and height
    qreal padding = 0;
    qreal iconSize = 0;
};

// What every control shares: the keyboard focus ring, the hover and press
// highlight and the faded look of a disabled control.
struct InteractionLook {
    Q_GADGET
    QML_VALUE_TYPE(interactionLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(qreal focusRingWidth MEMBER focusRingWidth CONSTANT)
    Q_PROPERTY(qreal focusRingGap MEMBER focusRingGap CONSTANT)
    Q_PROPERTY(QColor focusRingColor MEMBER focusRingColor CONSTANT)
    Q_PROPERTY(qreal hoverOpacity MEMBER hoverOpacity CONSTANT)
    Q_PROPERTY(qreal pressOpacity MEMBER pressOpacity CONSTANT)
    Q_PROPERTY(QColor disabledContent MEMBER disabledContent CONSTANT)
    Q_PROPERTY(QColor disabledContainer MEMBER disabledContainer CONSTANT)

public:
    qreal focusRingWidth = 0;
    qreal focusRingGap = 0; // the page between a control and its ring
    QColor focusRingColor;
    // The highlight is the control's content colour at these opacities.
    qreal hoverOpacity = 0;
    qreal pressOpacity = 0;
    QColor disabledContent;
    QColor disabledContainer; // only for controls that have a filled container
};

// Two or more options on a tinted track, one of them raised as the selected one.
struct SegmentedSwitchLook {
    Q_GADGET
    QML_VALUE_TYPE(segmentedSwitchLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(qreal trackHeight MEMBER trackHeight CONSTANT)
    Q_PROPERTY(qreal trackRadius MEMBER trackRadius CONSTANT)
    Q_PROPERTY(QColor trackColor MEMBER trackColor CONSTANT)
    Q_PROPERTY(qreal trackPadding MEMBER trackPadding CONSTANT)
    Q_PROPERTY(qreal optionHeight MEMBER optionHeight CONSTANT)
    Q_PROPERTY(qreal optionRadius MEMBER optionRadius CONSTANT)
    Q_PROPERTY(qreal labelSize MEMBER labelSize CONSTANT)
    Q_PROPERTY(QColor selectedColor MEMBER selectedColor CONSTANT)
    Q_PROPERTY(QColor unselectedColor MEMBER unselectedColor CONSTANT)
    Q_PROPERTY(QColor selectedTextColor MEMBER selectedTextColor CONSTANT)
    Q_PROPERTY(QColor unselectedTextColor MEMBER unselectedTextColor CONSTANT)
    Q_PROPERTY(qreal shadowElevation MEMBER shadowElevation CONSTANT)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor CONSTANT)

public:
    qreal trackHeight = 0;
    qreal trackRadius = 0;
    QColor trackColor;
    qreal trackPadding = 0; // around the options
    qreal optionHeight = 0;
    qreal optionRadius = 0;
    qreal labelSize = 0;
    // The unselected face is the selected one made transparent, so the change fades.
    QColor selectedColor;
    QColor unselectedColor;
    QColor selectedTextColor;
    QColor unselectedTextColor;
    qreal shadowElevation = 0; // under the selected option only
    QColor shadowColor;
};

// A tinted box inside a screen (an information, or an error) that stays while its cause lasts.
struct InlineNoticeLook {
    Q_GADGET
    QML_VALUE_TYPE(inlineNoticeLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth CONSTANT)
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding CONSTANT)
    Q_PROPERTY(qreal verticalPadding MEMBER verticalPadding CONSTANT)
    Q_PROPERTY(qreal actionPadding MEMBER actionPadding CONSTANT)
    Q_PROPERTY(qreal spacing MEMBER spacing CONSTANT)
    Q_PROPERTY(qreal iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(QColor infoFill MEMBER infoFill CONSTANT)
    Q_PROPERTY(QColor infoBorder MEMBER infoBorder CONSTANT)
    Q_PROPERTY(QColor infoContent MEMBER infoContent CONSTANT)
    Q_PROPERTY(QColor errorFill MEMBER errorFill CONSTANT)
    Q_PROPERTY(QColor errorBorder MEMBER errorBorder CONSTANT)
    Q_PROPERTY(QColor errorIcon MEMBER errorIcon CONSTANT)
    Q_PROPERTY(QColor errorText MEMBER errorText CONSTANT)

public:
    qreal radius = 0;
    qreal borderWidth = 0;
    qreal horizontalPadding = 0;
    qreal verticalPadding = 0;
    qreal actionPadding = 0; // at the end, when an action button sits there
    qreal spacing = 0; // between the icon, the text and the action
    qreal iconSize = 0;
    QColor infoFill;
    QColor infoBorder;
    QColor infoContent; // icon and text
    QColor errorFill;
    QColor errorBorder;
    QColor errorIcon;
    QColor errorText;
};

struct DialogLook {
    Q_GADGET
    QML_VALUE_TYPE(dialogLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal elevation MEMBER elevation CONSTANT)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(qreal padding MEMBER padding CONSTANT)
    Q_PROPERTY(qreal titleGap MEMBER titleGap CONSTANT)
    Q_PROPERTY(qreal buttonPadding MEMBER buttonPadding CONSTANT)

public:
    QColor color;
    qreal elevation = 0;
    QColor shadowColor;
    qreal radius = 0;
    qreal padding = 0; // around the title and the content
    qreal titleGap = 0; // between the title and the content
    qreal buttonPadding = 0; // around the row of buttons at the bottom
};

// The transient notice at the bottom of the window.
struct NoticeLook {
    Q_GADGET
    QML_VALUE_TYPE(noticeLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(bool floating MEMBER floating CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QColor textColor MEMBER textColor CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(qreal bottomMargin MEMBER bottomMargin CONSTANT)
    Q_PROPERTY(qreal sideMargin MEMBER sideMargin CONSTANT)
    Q_PROPERTY(qreal maxWidth MEMBER maxWidth CONSTANT)
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding CONSTANT)
    Q_PROPERTY(qreal verticalPadding MEMBER verticalPadding CONSTANT)
    Q_PROPERTY(qreal spacing MEMBER spacing CONSTANT)
    Q_PROPERTY(qreal iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(QColor errorIconColor MEMBER errorIconColor CONSTANT)

public:
    bool floating = false; // above the bottom edge rather than attached to it
    QColor color;
    QColor textColor;
    qreal radius = 0;
    qreal bottomMargin = 0; // between the floating notice and the window's bottom edge
    qreal sideMargin = 0; // the least room left at either side on narrow windows
    qreal maxWidth = 0;
    qreal horizontalPadding = 0;
    qreal verticalPadding = 0;
    qreal spacing = 0; // between the icon and the text
    qreal iconSize = 0;
    QColor errorIconColor;
};

struct TooltipLook {
    Q_GADGET
    QML_VALUE_TYPE(tooltipLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(QColor textColor MEMBER textColor CONSTANT)
    Q_PROPERTY(qreal textSize MEMBER textSize CONSTANT)
    Q_PROPERTY(qreal gap MEMBER gap CONSTANT)
    Q_PROPERTY(qreal margins MEMBER margins CONSTANT)
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding CONSTANT)
    Q_PROPERTY(qreal verticalPadding MEMBER verticalPadding CONSTANT)

public:
    QColor color;
    qreal radius = 0;
    QColor textColor;
    qreal textSize = 0;
    qreal gap = 0; // between the tooltip and the control above which it shows
    qreal margins = 0; // the least distance to the window's edges
    qreal horizontalPadding = 0;
    qreal verticalPadding = 0;
};

struct DividerLook {
    Q_GADGET
    QML_VALUE_TYPE(dividerLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal thickness MEMBER thickness CONSTANT)
    Q_PROPERTY(qreal space MEMBER space CONSTANT)

public:
    QColor color;
    qreal thickness = 0;
    qreal space = 0; // the room the divider takes, its line centred in it
};

struct NavigationBarLook {
    Q_GADGET
    QML_VALUE_TYPE(navigationBarLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(qreal height MEMBER height CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QColor indicatorColor MEMBER indicatorColor CONSTANT)
    Q_PROPERTY(bool labelsAlwaysShown MEMBER labelsAlwaysShown CONSTANT)

public:
    qreal height = 0;
    QColor color;
    QColor indicatorColor; // behind the selected destination
    bool labelsAlwaysShown = false;
};

// The main window itself: the colour it shows before and between screens, and its title.
struct WindowLook {
    Q_GADGET
    QML_VALUE_TYPE(windowLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)

public:
    QColor color;
    QString title;
};
