/*
 * Derives a notification's texts and key from a message, with a fallback for each.
 */
#include "notifications/messagenotification.h"

using namespace Qt::StringLiterals;

namespace MessageNotification
{
QString sender(const Message &message)
{
    return message.optionalText(u"source_name", u"鸣啾啾"_s);
}

QString title(const Message &message)
{
    return message.optionalText(u"title", u"收到新消息"_s);
}

QString key(const Message &message)
{
    // Without an id, messages with the same sender and title share one key.
    return message.optionalText(u"id", sender(message) + u':' + title(message));
}

QString malformation(const Message &message)
{
    for (const QStringView member : {u"source_name", u"title", u"id", u"body"}) {
        const QJsonValue value = message.record().value(member);
        // Absent and null both pass; a number, for example, is reported.
        if (!value.isUndefined() && !value.isNull() && !value.isString()) {
            return member.toString();
        }
    }
    return {};
}
}
