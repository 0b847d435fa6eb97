/*
 * Shortens a message's time by comparing local calendar days rather than elapsed hours. Anything
 * that does not parse becomes an empty text.
 */
#include "message_center/messagepresentation.h"

#include "session/isotimestamp.h"

using namespace Qt::StringLiterals;

QString formatTime(const QJsonValue &createdAt, const QDateTime &now)
{
    if (!createdAt.isString()) {
        return {};
    }
    const std::optional<QDateTime> parsed = parseIsoTimestamp(createdAt.toString());
    if (!parsed) {
        return {};
    }
    // Both times are made local before their dates are compared: a message from 23:50 viewed at
    // 00:10 shows its date, not its time.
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

QString timeText(const Message &message)
{
    return formatTime(message.createdAt(), QDateTime::currentDateTime());
}
