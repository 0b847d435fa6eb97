#include "theme/iconfont.h"

#include <QFontDatabase>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace
{
// Built in (src/ui/CMakeLists.txt): no platform's font paths are involved.
const QString iconFontFile = u":/assets/fonts/MaterialIcons-Regular.ttf"_s;
const QString iconFontFamily = u"Material Icons"_s;
}

QString loadIconFont()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(iconFontFile);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? iconFontFamily : families.constFirst();
    }();
    return family;
}
