#include "theme/apptheme.h"

#include "theme/iconfont.h"

using namespace Qt::StringLiterals;

namespace
{
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// The CJK face that ships with each desktop, or with the package list on Linux.
QString cjkFallbackFamily()
{
#if defined(Q_OS_WIN)
    return u"Microsoft YaHei UI"_s;
#elif defined(Q_OS_MACOS)
    return u"PingFang SC"_s;
#else
    return u"Noto Sans CJK SC"_s;
#endif
}

QFont makeFont(const QStringList &families, int pixelSize, QFont::Weight weight, qreal letterSpacing)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

TextStyle makeStyle(const QStringList &families, int pixelSize, QFont::Weight weight, QColor color, qreal letterSpacing, qreal lineHeight)
{
    return {makeFont(families, pixelSize, weight, letterSpacing), std::move(color), lineHeight};
}

ColorScheme buildColors()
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

// Eight roles are the brand's; the rest keep the Material Design 3 defaults
// (size, weight, letter spacing, line height), drawn in the main text colour.
TypeScale buildTypeScale(const QStringList &families, const ColorScheme &colors)
{
    const QColor text = colors.onSurface;
    TypeScale type;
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
    type.bodyMedium = makeStyle(families, 14, QFont::Normal, colors.mutedText, 0.25, 1.5);
    type.bodySmall = makeStyle(families, 12, QFont::Normal, text, 0.4, 1.33);
    type.labelLarge = makeStyle(families, 14, QFont::DemiBold, text, 0, 1.43);
    type.labelMedium = makeStyle(families, 12, QFont::Medium, text, 0.5, 1.33);
    type.labelSmall = makeStyle(families, 11, QFont::Medium, text, 0.5, 1.45);
    return type;
}
}

AppTheme buildAppTheme()
{
    AppTheme theme;
    theme.fontFamilies = {u"Segoe UI"_s, cjkFallbackFamily()};
    theme.iconFamily = loadIconFont();
    theme.colors = buildColors();
    const ColorScheme &colors = theme.colors;
    theme.type = buildTypeScale(theme.fontFamilies, colors);

    theme.card = {colors.surface, 0, 0, 20, 1, colors.outline};

    theme.input.fill = colors.inputFill;
    theme.input.padding = 16;
    theme.input.radius = 14;
    theme.input.idleBorderWidth = 1;
    theme.input.idleBorderColor = colors.outline;
    theme.input.focusBorderWidth = 1.5;
    theme.input.focusBorderColor = colors.primary;
    theme.input.errorBorderWidth = 1;
    theme.input.errorBorderColor = colors.error;
    theme.input.labelColor = colors.mutedText;
    theme.input.hintColor = colors.inputHint;
    theme.input.iconColor = colors.inputIcon;

    theme.filledButton = {50, 14, makeFont(theme.fontFamilies, 15, QFont::DemiBold, 0), colors.primary, colors.onPrimary, 0, Qt::transparent};
    theme.outlinedButton = {46, 14, theme.type.labelLarge.font, Qt::transparent, colors.onSurface, 1, colors.outline};
    theme.iconButton = {colors.mutedText, 12};
    theme.dialog = {colors.surface, 18, QColor::fromRgbF(0, 0, 0, 0.16), 24};
    theme.notice = {true, colors.onSurface, Qt::white, 14};
    theme.tooltip = {colors.onSurface, 8, Qt::white, 12};
    theme.divider = {colors.outline, 1, 1};
    theme.navigationBar = {68, colors.surface, colors.primaryContainer, true};
    return theme;
}
