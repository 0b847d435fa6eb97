#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// One text role: the font (family, size, weight, letter spacing), its colour
// and its line height as a multiple of the size (0 keeps the font's own).
struct TextStyle {
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QFont font MEMBER font CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight CONSTANT)

public:
    QFont font;
    QColor color;
    qreal lineHeight = 0;
};

// The Material Design 3 type scale. Body medium is the default text of every screen.
struct TypeScale {
    Q_GADGET
    QML_VALUE_TYPE(typeScale)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(TextStyle displayLarge MEMBER displayLarge CONSTANT)
    Q_PROPERTY(TextStyle displayMedium MEMBER displayMedium CONSTANT)
    Q_PROPERTY(TextStyle displaySmall MEMBER displaySmall CONSTANT)
    Q_PROPERTY(TextStyle headlineLarge MEMBER headlineLarge CONSTANT)
    Q_PROPERTY(TextStyle headlineMedium MEMBER headlineMedium CONSTANT)
    Q_PROPERTY(TextStyle headlineSmall MEMBER headlineSmall CONSTANT)
    Q_PROPERTY(TextStyle titleLarge MEMBER titleLarge CONSTANT)
    Q_PROPERTY(TextStyle titleMedium MEMBER titleMedium CONSTANT)
    Q_PROPERTY(TextStyle titleSmall MEMBER titleSmall CONSTANT)
    Q_PROPERTY(TextStyle bodyLarge MEMBER bodyLarge CONSTANT)
    Q_PROPERTY(TextStyle bodyMedium MEMBER bodyMedium CONSTANT)
    Q_PROPERTY(TextStyle bodySmall MEMBER bodySmall CONSTANT)
    Q_PROPERTY(TextStyle labelLarge MEMBER labelLarge CONSTANT)
    Q_PROPERTY(TextStyle labelMedium MEMBER labelMedium CONSTANT)
    Q_PROPERTY(TextStyle labelSmall MEMBER labelSmall CONSTANT)

public:
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle displaySmall;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;
};
