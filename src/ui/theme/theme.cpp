#include "theme/theme.h"

#include "theme/logoimageprovider.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

Theme::Theme(QObject *parent)
    : QObject(parent)
    , m_theme(buildAppTheme())
{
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
