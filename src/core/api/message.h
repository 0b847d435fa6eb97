#pragma once

#include "api/messageid.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

// One message of the inbox, read once from the service's record. Every
// member and every fallback a view shows is spelt here; the record itself is
// kept whole, unknown members included, for whatever reads it later.
//
// A member that is present but not a text is malformed. The list and the
// dialog show such a member as empty; a desktop notification refuses the
// message (see notifications/messagenotification.h).
class Message
{
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString body READ body)
    Q_PROPERTY(Level level READ level)
    Q_PROPERTY(QString senderName READ senderName)
    Q_PROPERTY(bool unread READ isUnread)

public:
    // Exact, case-sensitive: only "success", "warning" and "error" have a
    // look of their own; every other value, "info" included, or none, is Info.
    enum class Level { Info, Success, Warning, Error };
    Q_ENUM(Level)

    Message() = default;
    explicit Message(QJsonObject record);

    [[nodiscard]] const QJsonObject &record() const { return m_record; }

    // Two messages are the same exactly when these are equal.
    [[nodiscard]] const MessageId &identity() const { return m_id; }
    // The id's text, "" when there is none.
    [[nodiscard]] QString id() const { return m_id.text(); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString body() const;
    [[nodiscard]] Level level() const;
    // "level" as sent, "" when absent: what the level filter compares.
    [[nodiscard]] QString levelText() const;
    // "source_name" as sent, "" when absent: what the source filter searches.
    [[nodiscard]] QString sourceText() const;
    [[nodiscard]] QJsonValue createdAt() const { return m_record.value(u"created_at"); }
    // Unread exactly when "read_at" is absent or null.
    [[nodiscard]] bool isUnread() const;
    // The same message, read at `readAt`.
    [[nodiscard]] Message markedRead(const QString &readAt) const;

    // The list and the dialog: the sender trimmed, or "鸣啾啾通知" when blank.
    [[nodiscard]] QString senderName() const;
    // What the delete question names: the title, or "这条消息" when there is none.
    [[nodiscard]] QString titleForQuestion() const;

    bool operator==(const Message &other) const { return m_record == other.m_record; }

    // A member that may be absent or null, in which case `fallback` counts; a
    // member of another type reads as "".
    [[nodiscard]] QString optionalText(QStringView key, const QString &fallback) const;

private:
    QJsonObject m_record;
    MessageId m_id;
};

Q_DECLARE_METATYPE(Message)
