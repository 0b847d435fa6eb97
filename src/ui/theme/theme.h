/*
 * Puts the app's theme before QML as a singleton that follows the pixel density of the window's
 * screen. The engine gets its instance from `create`, and the window then writes
 * `devicePixelRatio`. Each accepted write rounds the designed theme's line widths afresh into the
 * copy the getters read, and one signal tells bindings to read the affected looks again. Looks the
 * rounding leaves alone are CONSTANT; one that gains a rounded width has to get the NOTIFY signal
 * too, or its bindings keep the old value.
 */
#pragma once

#include "theme/apptheme.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The theme as QML sees it: `Theme.colors.primary`, `Theme.type.bodyMedium`,
// `Theme.input.radius`. One per engine, owned by the engine object itself.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ColorScheme colors READ colors CONSTANT)
    Q_PROPERTY(TypeScale type READ type CONSTANT)
    Q_PROPERTY(CardLook card READ card NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(InputLook input READ input NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(ButtonLook filledButton READ filledButton NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(ButtonLook outlinedButton READ outlinedButton NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(ButtonLook textButton READ textButton NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(IconButtonLook iconButton READ iconButton CONSTANT)
    Q_PROPERTY(InteractionLook interaction READ interaction NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(SegmentedSwitchLook segmentedSwitch READ segmentedSwitch CONSTANT)
    Q_PROPERTY(InlineNoticeLook inlineNotice READ inlineNotice NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(DialogLook dialog READ dialog CONSTANT)
    Q_PROPERTY(NoticeLook notice READ notice CONSTANT)
    Q_PROPERTY(TooltipLook tooltip READ tooltip CONSTANT)
    Q_PROPERTY(DividerLook divider READ divider NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(NavigationBarLook navigationBar READ navigationBar CONSTANT)
    Q_PROPERTY(WindowLook window READ window CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(QString outlinedIconFamily READ outlinedIconFamily CONSTANT)
    // Of the window's screen, which the window keeps up to date: the borders
    // and focus rings of the looks above are whole device pixels of it.
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY devicePixelRatioChanged)
    // A 1 px line in whole device pixels, for the borders no look names.
    Q_PROPERTY(qreal hairline READ hairline NOTIFY devicePixelRatioChanged)
    // The brand logo, shipped inside the client, from LogoImageProvider.
    Q_PROPERTY(QUrl logoSource READ logoSource CONSTANT)

public:
    // Called by QML when it first needs the singleton. It also registers the image provider under
    // the name that `logoSource` uses as its host, so the two have to change together.
    static Theme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] ColorScheme colors() const { return m_theme.colors; }
    [[nodiscard]] TypeScale type() const { return m_theme.type; }
    [[nodiscard]] CardLook card() const { return m_theme.card; }
    [[nodiscard]] InputLook input() const { return m_theme.input; }
    [[nodiscard]] ButtonLook filledButton() const { return m_theme.filledButton; }
    [[nodiscard]] ButtonLook outlinedButton() const { return m_theme.outlinedButton; }
    [[nodiscard]] ButtonLook textButton() const { return m_theme.textButton; }
    [[nodiscard]] IconButtonLook iconButton() const { return m_theme.iconButton; }
    [[nodiscard]] InteractionLook interaction() const { return m_theme.interaction; }
    [[nodiscard]] SegmentedSwitchLook segmentedSwitch() const { return m_theme.segmentedSwitch; }
    [[nodiscard]] InlineNoticeLook inlineNotice() const { return m_theme.inlineNotice; }
    [[nodiscard]] DialogLook dialog() const { return m_theme.dialog; }
    [[nodiscard]] NoticeLook notice() const { return m_theme.notice; }
    [[nodiscard]] TooltipLook tooltip() const { return m_theme.tooltip; }
    [[nodiscard]] DividerLook divider() const { return m_theme.divider; }
    [[nodiscard]] NavigationBarLook navigationBar() const { return m_theme.navigationBar; }
    [[nodiscard]] WindowLook window() const { return m_theme.window; }
    [[nodiscard]] QString iconFamily() const { return m_theme.iconFamily; }
    [[nodiscard]] QString outlinedIconFamily() const { return m_theme.outlinedIconFamily; }
    [[nodiscard]] qreal devicePixelRatio() const { return m_devicePixelRatio; }
    // Ignores zero, negative and practically equal ratios, so writing the same value again emits
    // nothing. The new theme is in place before the signal goes out.
    void setDevicePixelRatio(qreal ratio);
    // At 1.5 the line is 2 device pixels, or 1.33 logical; at 1.25 it is 1 device pixel, or 0.8.
    [[nodiscard]] qreal hairline() const;
    [[nodiscard]] QUrl logoSource() const { return QUrl(QStringLiteral("image://tovana/logo")); }

Q_SIGNALS:
    void devicePixelRatioChanged();

private:
    explicit Theme(QObject *parent);

    // Kept unrounded as the source for every ratio change. Rounding an already rounded width
    // drifts: 1 px becomes 1.33 at 1.5, and that would become 1.6 at 1.25 instead of 0.8. The
    // constructor builds `m_theme` from the two members above it, so this order of declaration
    // matters.
    const AppTheme m_designed;
    qreal m_devicePixelRatio;
    AppTheme m_theme;
};
