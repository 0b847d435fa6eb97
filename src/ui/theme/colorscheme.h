#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The one light colour scheme, plus the few fixed colours the controls need
// beyond the Material roles. Screens read every colour from here.
struct ColorScheme {
    Q_GADGET
    QML_VALUE_TYPE(colorScheme)
    QML_UNCREATABLE("Part of the theme")
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer MEMBER primaryContainer CONSTANT)
    Q_PROPERTY(QColor onPrimaryContainer MEMBER onPrimaryContainer CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER onError CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor onBackground MEMBER onBackground CONSTANT)
    Q_PROPERTY(QColor pageBackground MEMBER pageBackground CONSTANT)
    Q_PROPERTY(QColor mutedText MEMBER mutedText CONSTANT)
    Q_PROPERTY(QColor inputHint MEMBER inputHint CONSTANT)
    Q_PROPERTY(QColor inputIcon MEMBER inputIcon CONSTANT)
    Q_PROPERTY(QColor inputFill MEMBER inputFill CONSTANT)

public:
    QColor primary;
    QColor onPrimary;
    // The pale tint of tiles and the navigation indicator, and the dark text on it.
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    // Borders and dividers.
    QColor outline;
    QColor background;
    QColor onBackground;
    // Behind every screen; also the window's own colour.
    QColor pageBackground;
    QColor mutedText;
    QColor inputHint;
    QColor inputIcon;
    QColor inputFill;
};
