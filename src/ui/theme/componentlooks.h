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
};

// Filled and outlined buttons; an outlined button has a transparent container.
struct ButtonLook {
    Q_GADGET
    QML_VALUE_TYPE(buttonLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(qreal minHeight MEMBER minHeight CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(QFont labelFont MEMBER labelFont CONSTANT)
    Q_PROPERTY(QColor container MEMBER container CONSTANT)
    Q_PROPERTY(QColor content MEMBER content CONSTANT)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth CONSTANT)
    Q_PROPERTY(QColor borderColor MEMBER borderColor CONSTANT)

public:
    qreal minHeight = 0;
    qreal radius = 0;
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

public:
    QColor iconColor;
    qreal highlightRadius = 0; // of the hover and press highlight
};

struct DialogLook {
    Q_GADGET
    QML_VALUE_TYPE(dialogLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal elevation MEMBER elevation CONSTANT)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)

public:
    QColor color;
    qreal elevation = 0;
    QColor shadowColor;
    qreal radius = 0;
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

public:
    bool floating = false; // above the bottom edge rather than attached to it
    QColor color;
    QColor textColor;
    qreal radius = 0;
};

struct TooltipLook {
    Q_GADGET
    QML_VALUE_TYPE(tooltipLook)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(QColor textColor MEMBER textColor CONSTANT)
    Q_PROPERTY(qreal textSize MEMBER textSize CONSTANT)

public:
    QColor color;
    qreal radius = 0;
    QColor textColor;
    qreal textSize = 0;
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
