/*
 * Assembles the one visual theme from a small set of colours and font families. buildAppTheme()
 * works in dependency order: families and colours first, then the type scale made from both, then
 * the look of each control, which draws on the colours and, for inputs and buttons, on the type
 * scale. The looks hold copies, so a colour changed after its look is filled in has no effect
 * there. Translucent tints are derived from the scheme through withAlpha() rather than written as
 * separate literals.
 */
#include "theme/apptheme.h"

#include "theme/iconfont.h"

using namespace Qt::StringLiterals;

namespace
{
// Reads the value as 0xAARRGGBB and keeps its alpha, which QColor's own QRgb constructor would
// ignore. For example, 0xFF08766B gives alpha 255, red 8, green 118, blue 107.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Replaces the alpha and does not multiply it, so the result is the same whatever alpha came in.
// The colour is a copy; the caller's scheme colour stays opaque.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The CJK faces after the brand face: the one that ships with each desktop,
// or with the package list on Linux. Windows without Microsoft's face (Wine,
// which shows the host's fonts) falls to Noto Sans CJK, as on Linux.
QStringList cjkFallbackFamilies()
{
#if defined(Q_OS_WIN)
    return {u"Microsoft YaHei UI"_s, u"Noto Sans CJK SC"_s};
#elif defined(Q_OS_MACOS)
    return {u"PingFang SC"_s};
#else
    return {u"Noto Sans CJK SC"_s};
#endif
}

QFont makeFont(const QStringList &families, int pixelSize, QFont::Weight weight, qreal letterSpacing)
{
    QFont font;
    // Order matters: Qt tries the families from first to last, also for single characters the
    // earlier ones lack.
    font.setFamilies(families);
    // Pixels rather than points, so that the text keeps its proportion to the control sizes, which
    // do not depend on the screen's DPI.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Absolute spacing adds pixels between letters, so 0 is normal and -1.1 tightens. In
    // percentage mode 100 would be normal and these values would squash the text.
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

TextStyle makeStyle(const QStringList &families, int pixelSize, QFont::Weight weight, QColor color, qreal letterSpacing, qreal lineHeight)
{
    return {makeFont(families, pixelSize, weight, letterSpacing), std::move(color), lineHeight};
}

// Eight roles are the brand's; the rest keep the Material Design 3 defaults
// (size, weight, letter spacing, line height), drawn in the main text colour.
TypeScale buildTypeScale(const QStringList &families, const ColorScheme &colors)
{
    const QColor text = colors.onSurface;
    TypeScale type;
    // The last number is a ratio, not pixels: a 64 pixel line at size 57 gives 64 / 57, about
    // 1.12.
    type.displayLarge = makeStyle(families, 57, QFont::Normal, text, -0.25, 1.12);
    type.displayMedium = makeStyle(families, 45, QFont::Normal, text, 0, 1.16);
    type.displaySmall = makeStyle(families, 36, QFont::Bold, text, -1.1, 1.18);
    type.headlineLarge = makeStyle(families, 32, QFont::Normal, text, 0, 1.25);
    type.headlineMedium = makeStyle(families, 28, QFont::Bold, text, -0.6, 1.2);
    type.headlineSmall = makeStyle(families, 22, QFont::DemiBold, text, -0.3, 1.3);
    type.titleLarge = makeStyle(families, 20, QFont::DemiBold, text, 0, 1.35);
    type.titleMedium = makeStyle(families, 16, QFont::DemiBold, text, 0.15, 1.4);
    type.titleSmall = makeStyle(families, 14, QFont::Medium, text, 0.1, 1.43);
    type.bodyLarge = makeStyle(families, 16, QFont::Normal, text, 0.5, 1.55);
    // The only role in the muted colour; anything that borrows just its font must choose a colour
    // itself, as the input does.
    type.bodyMedium = makeStyle(families, 14, QFont::Normal, colors.mutedText, 0.25, 1.5);
    type.bodySmall = makeStyle(families, 12, QFont::Normal, text, 0.4, 1.33);
    type.labelLarge = makeStyle(families, 14, QFont::DemiBold, text, 0, 1.43);
    type.labelMedium = makeStyle(families, 12, QFont::Medium, text, 0.5, 1.33);
    type.labelSmall = makeStyle(families, 11, QFont::Medium, text, 0.5, 1.45);
    return type;
}
}

// Every colour here is opaque. The page background is slightly darker than the white surface,
// which lets cards stand out without a shadow.
ColorScheme buildColorScheme()
{
    ColorScheme colors;
    colors.primary = argb(0xFF08766B);
    colors.onPrimary = Qt::white;
    colors.primaryContainer = argb(0xFFD9F2ED);
    colors.onPrimaryContainer = argb(0xFF064C46);
    colors.secondary = argb(0xFF3E746C);
    colors.onSecondary = Qt::white;
    colors.error = argb(0xFFD44848);
    colors.onError = Qt::white;
    colors.surface = Qt::white;
    colors.onSurface = argb(0xFF10231E);
    colors.outline = argb(0xFFE2E9E6);
    colors.background = Qt::white;
    colors.onBackground = Qt::black;
    colors.pageBackground = argb(0xFFF4F7F5);
    colors.mutedText = argb(0xFF65736E);
    colors.inputHint = argb(0xFF99A6A1);
    colors.inputIcon = argb(0xFF74837D);
    colors.inputFill = argb(0xFFF8FAF9);
    return colors;
}

AppTheme buildAppTheme()
{
    AppTheme theme;
    // On Windows this yields Segoe UI, Microsoft YaHei UI, Noto Sans CJK SC. It must be set before
    // the type scale and the button label, which copy the list into their fonts.
    theme.fontFamilies = QStringList{u"Segoe UI"_s} + cjkFallbackFamilies();
    theme.iconFamily = loadIconFont();
    theme.outlinedIconFamily = loadOutlinedIconFont();
    theme.colors = buildColorScheme();
    // A reference into the theme being built, so it is valid only after the assignment above and
    // needs no second copy.
    const ColorScheme &colors = theme.colors;
    theme.type = buildTypeScale(theme.fontFamilies, colors);

    // Filled by position: colour, elevation 0, margin 0, radius 20, border width 1, border colour.
    // Reordering the fields of CardLook would silently swap the numbers. With no elevation, the
    // border alone marks the edge.
    theme.card = {colors.surface, 0, 0, 20, 1, colors.outline};

    InputLook &input = theme.input;
    input.fill = colors.inputFill;
    input.padding = 16;
    input.radius = 14;
    input.idleBorderWidth = 1;
    input.idleBorderColor = colors.outline;
    input.focusBorderWidth = 1.5;
    input.focusBorderColor = colors.primary;
    input.errorBorderWidth = 1;
    input.errorBorderColor = colors.error;
    input.labelColor = colors.mutedText;
    input.hintColor = colors.inputHint;
    input.iconColor = colors.inputIcon;
    input.height = 64;
    input.iconSize = 22;
    input.iconGap = 12;
    input.trailingInset = 8;
    input.trailingGap = 4;
    input.labelSize = 15;
    input.floatedLabelSize = 12;
    // The floated label starts at 10 with size 12, so it ends near 22, clear of the typed line at
    // 29. That line is 24 high and ends at 53, leaving 11 of the 64 high box below it.
    input.floatedLabelTop = 10;
    // The default text's face and spacing, one step larger.
    input.textFont = theme.type.bodyMedium.font;
    input.textFont.setPixelSize(15);
    // The font taken from bodyMedium carries no colour, so the typed text gets the main one and
    // stands out from the paler hint.
    input.textColor = colors.onSurface;
    input.selectionColor = colors.primary;
    input.selectedTextColor = colors.onPrimary;
    input.textTop = 29;
    input.textHeight = 24;
    input.messageGap = 6;

    // The common base of the three buttons, copied into each and then adjusted. Height and radius
    // are zero here because all three set their own; a new variant must do so too.
    const ButtonLook button{.minHeight = 0,
                            .radius = 0,
                            .horizontalPadding = 24,
                            .verticalPadding = 8,
                            .iconSize = 20,
                            .iconSpacing = 8,
                            .spinnerSize = 22,
                            .labelFont = theme.type.labelLarge.font,
                            .container = Qt::transparent,
                            .content = colors.onSurface,
                            .borderWidth = 0,
                            .borderColor = Qt::transparent};
    theme.filledButton = button;
    theme.filledButton.minHeight = 50;
    theme.filledButton.radius = 14;
    // One pixel larger than the labelLarge font in the base, with the same weight and spacing.
    theme.filledButton.labelFont = makeFont(theme.fontFamilies, 15, QFont::DemiBold, 0);
    theme.filledButton.container = colors.primary;
    theme.filledButton.content = colors.onPrimary;

    // Keeps the base's transparent container and main text colour; only the border gives it a
    // shape.
    theme.outlinedButton = button;
    theme.outlinedButton.minHeight = 46;
    theme.outlinedButton.radius = 14;
    theme.outlinedButton.borderWidth = 1;
    theme.outlinedButton.borderColor = colors.outline;

    // A pill around the label alone.
    theme.textButton = button;
    theme.textButton.minHeight = 40;
    // Half the minimum height of 40 makes the ends full half circles. Change the two together.
    theme.textButton.radius = 20;
    theme.textButton.horizontalPadding = 12;
    theme.textButton.content = colors.primary;

    // The icon of 22 with 8 of padding on both sides takes 38, which fits the button's 40.
    theme.iconButton = {.iconColor = colors.mutedText, .highlightRadius = 12, .size = 40, .padding = 8, .iconSize = 22};
    // The ring's outer edge lies 2 + 2 = 4 pixels outside the control, so neighbours and clipping
    // parents must leave that much room.
    theme.interaction = {.focusRingWidth = 2,
                         .focusRingGap = 2,
                         .focusRingColor = colors.primary,
                         .hoverOpacity = 0.08,
                         .pressOpacity = 0.12,
                         .disabledContent = withAlpha(colors.onSurface, 0.38),
                         .disabledContainer = withAlpha(colors.onSurface, 0.12)};
    // The numbers depend on each other: 48 minus 4 of padding above and below leaves the option
    // height of 40, and 14 - 4 = 10 keeps the option's corners concentric with the track's. The
    // unselected face is white at zero alpha, not Qt::transparent, which is black underneath and
    // could grey the fade.
    theme.segmentedSwitch = {.trackHeight = 48,
                             .trackRadius = 14,
                             .trackColor = withAlpha(colors.primary, 0.07),
                             .trackPadding = 4,
                             .optionHeight = 40,
                             .optionRadius = 10,
                             .labelSize = 13,
                             .selectedColor = colors.surface,
                             .unselectedColor = withAlpha(colors.surface, 0),
                             .selectedTextColor = colors.onSurface,
                             .unselectedTextColor = colors.mutedText,
                             .shadowElevation = 4,
                             .shadowColor = QColor::fromRgbF(0, 0, 0, 0.08)};
    // The information fill is opaque, but the error fill is an 8% tint, so the colour behind it
    // shows through. Only the error's icon is red; its text keeps the main colour for legibility.
    theme.inlineNotice = {.radius = 14,
                          .borderWidth = 1,
                          .horizontalPadding = 14,
                          .verticalPadding = 12,
                          .actionPadding = 6,
                          .spacing = 10,
                          .iconSize = 20,
                          .infoFill = colors.primaryContainer,
                          .infoBorder = withAlpha(colors.primary, 0.18),
                          .infoContent = colors.onPrimaryContainer,
                          .errorFill = withAlpha(colors.error, 0.08),
                          .errorBorder = withAlpha(colors.error, 0.18),
                          .errorIcon = colors.error,
                          .errorText = colors.onSurface};
    theme.dialog = {.color = colors.surface,
                    .elevation = 18,
                    .shadowColor = QColor::fromRgbF(0, 0, 0, 0.16),
                    .radius = 24,
                    .padding = 24,
                    .titleGap = 12,
                    .buttonPadding = 16};
    // Inverted against the page: the dark text colour becomes the background. With 16 kept free at
    // either side, the full width of 560 is reached once the window is 560 + 32 = 592 wide.
    theme.notice = {.floating = true,
                    .color = colors.onSurface,
                    .textColor = Qt::white,
                    .radius = 14,
                    .bottomMargin = 24,
                    .sideMargin = 16,
                    .maxWidth = 560,
                    .horizontalPadding = 18,
                    .verticalPadding = 14,
                    .spacing = 10,
                    .iconSize = 20,
                    .errorIconColor = colors.error};
    theme.tooltip = {
        .color = colors.onSurface, .radius = 8, .textColor = Qt::white, .textSize = 12, .gap = 8, .margins = 8, .horizontalPadding = 10, .verticalPadding = 6};
    // Thickness and space are both 1, so the divider takes no room beyond its line.
    theme.divider = {colors.outline, 1, 1};
    // By position: height, bar colour, indicator colour, labels always shown.
    theme.navigationBar = {68, colors.surface, colors.primaryContainer, true};
    // The same colour as behind the screens, so no flash shows before the first one or between
    // two.
    theme.window = {.color = colors.pageBackground, .title = u"鸣啾啾"_s};
    return theme;
}
