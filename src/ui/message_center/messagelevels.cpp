/*
 * Holds one fixed table of level looks and serves both single lookups and the filter's entries
 * from it. The table is built on the first call and lives until the program ends, so the
 * references handed out stay valid.
 */
#include "message_center/messagelevels.h"

#include "theme/apptheme.h"

#include <array>

using namespace Qt::StringLiterals;

namespace
{
// In the order of the level filter.
const std::array<LevelLook, 4> &table()
{
    static const std::array<LevelLook, 4> looks = [] {
        const ColorScheme colors = buildColorScheme();
        return std::array<LevelLook, 4>{{
            {Message::Level::Info, u"info"_s, u"普通"_s, u"普通通知"_s, u"notifications_none"_s, colors.primary},
            {Message::Level::Success, u"success"_s, u"成功"_s, u"成功通知"_s, u"check_circle_outline"_s, QColor(u"#168864"_s)},
            {Message::Level::Warning, u"warning"_s, u"提醒"_s, u"提醒通知"_s, u"warning_amber"_s, QColor(u"#D98216"_s)},
            {Message::Level::Error, u"error"_s, u"异常"_s, u"异常通知"_s, u"error_outline"_s, colors.error},
        }};
    }();
    return looks;
}
}

const LevelLook &MessageLevels::lookOf(Message::Level level)
{
    for (const LevelLook &look : table()) {
        if (look.level == level) {
            return look;
        }
    }
    // look() casts whatever number QML passes, so a value matching no row can arrive here; it gets
    // the first row, Info. Reordering the table would change this fallback as well as the filter.
    return table().front();
}

QVariantList MessageLevels::filterChoices() const
{
    QVariantList choices{QVariantMap{{u"text"_s, u"全部等级"_s}, {u"value"_s, QString()}}};
    for (const LevelLook &look : table()) {
        choices.append(QVariantMap{{u"text"_s, look.filterLabel}, {u"value"_s, look.filterValue}});
    }
    return choices;
}
