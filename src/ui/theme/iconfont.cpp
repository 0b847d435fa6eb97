#include "theme/iconfont.h"

#include <QFontDatabase>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace
{
// Where Debian's fonts-material-design-icons-iconfont puts the font.
const QString iconFontFile = u"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"_s;
const QString iconFontFamily = u"Material Icons"_s;
}

QString loadIconFont()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(iconFontFile);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // Without the file the family may still be installed system-wide.
        return families.isEmpty() ? iconFontFamily : families.constFirst();
    }();
    return family;
}
