#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class Database;

struct Message {
    qint64 id = 0;
    qint64 accountId = 0;
    QString title;
    QString body;
    QString level;
    QString sourceName;
    QDateTime createdAt;
    QDateTime readAt; // invalid while unread

    // The message record as the client reads it; "id" is text.
    [[nodiscard]] QJsonObject toJson() const;
};

struct MessageFilter {
    bool unreadOnly = false;
    QString query; // substring of title or body
    QString source; // substring of source_name
    QString level; // exact level
};

struct MessagePage {
    QList<Message> items;
    qint64 total = 0; // matching the filter
    qint64 allTotal = 0; // all of the account
    qint64 unreadTotal = 0; // unread of the account
};

// The inbox. Every read and write names the owning account, and a message of
// another account behaves exactly like one that does not exist.
class MessageStore
{
public:
    static QStringList levels();

    explicit MessageStore(Database &database);

    Message create(qint64 accountId, std::optional<qint64> applicationId, const QString &title, const QString &body, const QString &level,
                   const QString &sourceName, const QDateTime &createdAt);

    // Newest first; `page` counts from 1.
    [[nodiscard]] MessagePage list(qint64 accountId, const MessageFilter &filter, int page, int pageSize) const;

    [[nodiscard]] std::optional<Message> find(qint64 accountId, qint64 messageId) const;

    // Marks the message read unless it already is. `changed` tells whether
    // this call did it. Nothing when the account holds no such message.
    std::optional<Message> markRead(qint64 accountId, qint64 messageId, const QDateTime &now, bool *changed);

    // The message as it was before it went; nothing when there was none.
    std::optional<Message> remove(qint64 accountId, qint64 messageId);

private:
    Database &m_db;
};
