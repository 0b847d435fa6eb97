#include "message_center/messagepresentation.h"

#include "session/isotimestamp.h"

using namespace Qt::StringLiterals;

namespace
{
// A member that may be absent or null, read as text.
QString text(const QJsonObject &record, const QString &key)
{
    return record.value(key).toString();
}
}

LevelVisual levelVisual(const QJsonObject &record)
{
    const QJsonValue level = record.value(u"level"_s);
    if (level == QJsonValue(u"success"_s)) {
        return {u"success"_s, u"成功通知"_s};
    }
    if (level == QJsonValue(u"warning"_s)) {
        return {u"warning"_s, u"提醒通知"_s};
    }
    if (level == QJsonValue(u"error"_s)) {
        return {u"error"_s, u"异常通知"_s};
    }
    return {u"info"_s, u"普通通知"_s};
}

QString formatTime(const QJsonValue &createdAt, const QDateTime &now)
{
    if (!createdAt.isString()) {
        return {};
    }
    const std::optional<QDateTime> parsed = parseIsoTimestamp(createdAt.toString());
    if (!parsed) {
        return {};
    }
    const QDateTime local = parsed->toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QDate day = local.date();
    if (day == today) {
        return local.toString(u"HH:mm"_s);
    }
    if (day.year() == today.year()) {
        return u"%1月%2日"_s.arg(day.month()).arg(day.day());
    }
    return u"%1/%2/%3"_s.arg(day.year()).arg(day.month()).arg(day.day());
}

QString sourceName(const QJsonObject &record)
{
    const QString name = text(record, u"source_name"_s).trimmed();
    return name.isEmpty() ? u"鸣啾啾通知"_s : name;
}

QString displayName(const QJsonObject &profile)
{
    const QString name = text(profile, u"display_name"_s).trimmed();
    if (!name.isEmpty()) {
        return name;
    }
    const QString email = text(profile, u"email"_s).trimmed();
    if (!email.isEmpty()) {
        return email.section(u'@', 0, 0);
    }
    return u"鸣啾啾用户"_s;
}

QString initial(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return u"鸣"_s;
    }
    const bool pair = trimmed.size() > 1 && trimmed.at(0).isHighSurrogate() && trimmed.at(1).isLowSurrogate();
    return trimmed.left(pair ? 2 : 1);
}

bool isUnread(const QJsonObject &record)
{
    const QJsonValue readAt = record.value(u"read_at"_s);
    return readAt.isUndefined() || readAt.isNull();
}
