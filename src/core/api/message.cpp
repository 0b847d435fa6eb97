/*
 * Reads a message's members from its JSON record each time they are asked for; only the id is
 * worked out once, at construction. Nothing here throws over a member of the wrong type: text
 * getters give "" instead. The level and sender shown are derived from the raw texts that the
 * filters use.
 */
#include "api/message.h"

using namespace Qt::StringLiterals;

// The id is taken from m_record because `record` has already been moved from; this relies on
// m_record being declared before m_id.
Message::Message(QJsonObject record)
    : m_record(std::move(record))
    , m_id(MessageId::of(m_record.value(u"id")))
{
}

QString Message::title() const
{
    return m_record.value(u"title").toString();
}

QString Message::body() const
{
    return m_record.value(u"body").toString();
}

Message::Level Message::level() const
{
    const QString text = levelText();
    if (text == u"success") {
        return Level::Success;
    }
    if (text == u"warning") {
        return Level::Warning;
    }
    if (text == u"error") {
        return Level::Error;
    }
    return Level::Info;
}

QString Message::levelText() const
{
    return m_record.value(u"level").toString();
}

QString Message::sourceText() const
{
    return m_record.value(u"source_name").toString();
}

bool Message::isUnread() const
{
    const QJsonValue readAt = m_record.value(u"read_at");
    // Any other value, even "", counts as read.
    return readAt.isUndefined() || readAt.isNull();
}

Message Message::markedRead(const QString &readAt) const
{
    // Changes a copy, so this message stays unread and its other members carry over.
    QJsonObject record = m_record;
    record.insert(u"read_at"_s, readAt);
    return Message(std::move(record));
}

QString Message::senderName() const
{
    const QString name = sourceText().trimmed();
    return name.isEmpty() ? u"鸣啾啾通知"_s : name;
}

QString Message::titleForQuestion() const
{
    // Only an absent or null title gets the fallback; an empty one stays empty, whereas
    // senderName() replaces blank text too.
    return optionalText(u"title", u"这条消息"_s);
}

QString Message::optionalText(QStringView key, const QString &fallback) const
{
    const QJsonValue value = m_record.value(key);
    return value.isUndefined() || value.isNull() ? fallback : value.toString();
}
