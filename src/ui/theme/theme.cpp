#include "theme/theme.h"

#include "theme/devicepixels.h"
#include "theme/logoimageprovider.h"

#include <QGuiApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

Theme::Theme(QObject *parent)
    : QObject(parent)
    , m_designed(buildAppTheme())
    // Until the window says which screen it is on: the sharpest one.
    , m_devicePixelRatio(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0)
    , m_theme(snappedToDevicePixels(m_designed, m_devicePixelRatio))
{
}

void Theme::setDevicePixelRatio(qreal ratio)
{
    if (ratio <= 0 || qFuzzyCompare(ratio, m_devicePixelRatio)) {
        return;
    }
    m_devicePixelRatio = ratio;
    m_theme = snappedToDevicePixels(m_designed, ratio);
    Q_EMIT devicePixelRatioChanged();
}

qreal Theme::hairline() const
{
    return snapToDevicePixels(1, m_devicePixelRatio);
}

Theme *Theme::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    // The engine object parents the theme, so the theme goes with its engine and never before it.
    auto *theme = new Theme(qmlEngine);
    // Every engine that shows the theme can show the logo (see logoSource).
    qmlEngine->addImageProvider(u"tovana"_s, new LogoImageProvider);
    jsEngine->setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}
