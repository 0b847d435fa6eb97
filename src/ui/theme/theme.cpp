#include "theme/theme.h"

#include <QQmlEngine>

Theme::Theme(QObject *parent)
    : QObject(parent)
    , m_theme(buildAppTheme())
{
}

Theme *Theme::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    // The engine object parents the theme, so the theme goes with its engine and never before it.
    auto *theme = new Theme(qmlEngine);
    jsEngine->setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}
