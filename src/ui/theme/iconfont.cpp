/*
 * Registers the two icon fonts and gives their family names to whoever sets text in them.
 */
#include "theme/iconfont.h"

#include <QFontDatabase>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace
{
// Built in (src/ui/CMakeLists.txt): no platform's font paths are involved.
QString loadFont(const QString &file, const QString &family)
{
    // A font that fails to load has the id -1 and so no families; the caller's own name for it is
    // returned instead.
    const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file));
    return families.isEmpty() ? family : families.constFirst();
}
}

QString loadIconFont()
{
    static const QString family = loadFont(u":/assets/fonts/MaterialIcons-Regular.ttf"_s, u"Material Icons"_s);
    return family;
}

QString loadOutlinedIconFont()
{
    static const QString family = loadFont(u":/assets/fonts/MaterialIconsOutlined-Regular.ttf"_s, u"Material Icons Outlined"_s);
    return family;
}
