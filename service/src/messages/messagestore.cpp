/*
 * Keeps inbox messages in the messages table, turning Message values into bound SQL and rows back
 * into Message values. Reads go through selectColumns and readRow, which must agree on column
 * order. markRead and remove both rely on find for the record they hand back, so a missing message
 * comes out as nullopt. No method here opens a transaction: a caller that needs a change and its
 * logged event to stand or fall together opens one around the call.
 */
#include "messages/messagestore.h"

#include "common/clock.h"
#include "common/database.h"

#include <QJsonArray>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace
{

// readRow picks these columns by position, so a change of order here needs the same change there.
// The closing blank lets a WHERE clause be appended directly.
const QString selectColumns = u"SELECT id, account_id, title, body, level, source_name, created_at, read_at FROM messages "_s;

// The query must already stand on a row. A NULL read_at leaves readAt invalid, which toJson writes
// as null.
Message readRow(const QSqlQuery &query)
{
    Message message;
    message.id = query.value(0).toLongLong();
    message.accountId = query.value(1).toLongLong();
    message.title = query.value(2).toString();
    message.body = query.value(3).toString();
    message.level = query.value(4).toString();
    message.sourceName = query.value(5).toString();
    message.createdAt = QDateTime::fromString(query.value(6).toString(), Qt::ISODateWithMs);
    if (!query.value(7).isNull())
        message.readAt = QDateTime::fromString(query.value(7).toString(), Qt::ISODateWithMs);
    return message;
}

// The filter's texts are searched for literally: LIKE's own wildcards in them
// are escaped, so "%" finds a percent sign and not everything.
QString likePattern(const QString &text)
{
    QString escaped = text;
    // Backslashes go first, or those added for the wildcards would be doubled. "5%" becomes
    // "%5\%%"; in the other order it would hold "5\\%", an escaped backslash followed by a live
    // wildcard.
    escaped.replace(u'\\', u"\\\\"_s);
    escaped.replace(u'%', u"\\%"_s);
    escaped.replace(u'_', u"\\_"_s);
    return u'%' + escaped + u'%';
}

} // namespace

QJsonObject Message::toJson() const
{
    // The id is text because a 64-bit number read as a double loses exactness above 2^53. The
    // account id is left out of the record.
    return {
        {u"id"_s, QString::number(id)},
        {u"title"_s, title},
        {u"body"_s, body},
        {u"level"_s, level},
        {u"source_name"_s, sourceName},
        {u"created_at"_s, isoUtc(createdAt)},
        {u"read_at"_s, readAt.isValid() ? QJsonValue(isoUtc(readAt)) : QJsonValue(QJsonValue::Null)},
    };
}

// NotificationApi::send checks the level against this list; create stores what it is given without
// checking.
QStringList MessageStore::levels()
{
    return {u"info"_s, u"success"_s, u"warning"_s, u"error"_s};
}

MessageStore::MessageStore(Database &database)
    : m_db(database)
{
}

Message MessageStore::create(qint64 accountId, std::optional<qint64> applicationId, const QString &title, const QString &body, const QString &level,
                             const QString &sourceName, const QDateTime &createdAt)
{
    QSqlQuery insert = m_db.prepare(u"INSERT INTO messages (account_id, application_id, title, body, level, source_name, created_at) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
    insert.addBindValue(accountId);
    insert.addBindValue(applicationId ? QVariant(*applicationId) : QVariant());
    insert.addBindValue(Database::text(title));
    insert.addBindValue(Database::text(body));
    insert.addBindValue(Database::text(level));
    insert.addBindValue(Database::text(sourceName));
    insert.addBindValue(isoUtc(createdAt));
    Database::exec(insert);

    Message message;
    message.id = insert.lastInsertId().toLongLong();
    message.accountId = accountId;
    message.title = title;
    message.body = body;
    message.level = level;
    message.sourceName = sourceName;
    // Parsed back from the text that was stored, as readRow does, so the new record shows the same
    // time as a later read.
    message.createdAt = QDateTime::fromString(isoUtc(createdAt), Qt::ISODateWithMs);
    return message;
}

MessagePage MessageStore::list(qint64 accountId, const MessageFilter &filter, int page, int pageSize) const
{
    // The clauses are fixed texts; only the bound values come from the filter.
    QString where = u"WHERE account_id = ?"_s;
    // Clauses and values grow in step: the placeholders are positional, so each value must be
    // appended in the order of its question mark.
    QVariantList values{accountId};
    if (filter.unreadOnly)
        where += u" AND read_at IS NULL"_s;
    if (!filter.query.isEmpty()) {
        where += u" AND (title LIKE ? ESCAPE '\\' OR body LIKE ? ESCAPE '\\')"_s;
        // Twice, once for the title and once for the body.
        values << likePattern(filter.query) << likePattern(filter.query);
    }
    if (!filter.source.isEmpty()) {
        where += u" AND source_name LIKE ? ESCAPE '\\'"_s;
        values << likePattern(filter.source);
    }
    if (!filter.level.isEmpty()) {
        where += u" AND level = ?"_s;
        values << filter.level;
    }

    MessagePage result;
    // The id settles the order of messages created at the same time; without it they could repeat
    // or go missing between pages.
    QSqlQuery items = m_db.prepare(selectColumns + where + u" ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?"_s);
    for (const QVariant &value : std::as_const(values))
        items.addBindValue(value);
    items.addBindValue(pageSize);
    // Page 3 of 20 skips 40 rows. Widening before the multiplication keeps a large page number
    // from overflowing int.
    items.addBindValue(qint64(page - 1) * pageSize);
    Database::exec(items);
    while (items.next())
        result.items.append(readRow(items));

    // Same clauses and values without LIMIT, so this counts matches across the pages.
    QSqlQuery total = m_db.prepare(u"SELECT COUNT(*) FROM messages "_s + where);
    for (const QVariant &value : std::as_const(values))
        total.addBindValue(value);
    Database::exec(total);
    result.total = total.next() ? total.value(0).toLongLong() : 0;

    // These counters ignore the filter. The sum adds 1 for an unread row, so three messages with
    // one read give 3 and 2; over no rows SUM is NULL, which COALESCE turns into 0.
    QSqlQuery counters = m_db.prepare(u"SELECT COUNT(*), COALESCE(SUM(read_at IS NULL), 0) FROM messages WHERE account_id = ?"_s);
    counters.addBindValue(accountId);
    Database::exec(counters);
    if (counters.next()) {
        result.allTotal = counters.value(0).toLongLong();
        result.unreadTotal = counters.value(1).toLongLong();
    }
    return result;
}

std::optional<Message> MessageStore::find(qint64 accountId, qint64 messageId) const
{
    QSqlQuery query = m_db.prepare(selectColumns + u"WHERE id = ? AND account_id = ?"_s);
    query.addBindValue(messageId);
    query.addBindValue(accountId);
    Database::exec(query);
    if (!query.next())
        return std::nullopt;
    return readRow(query);
}

std::optional<Message> MessageStore::markRead(qint64 accountId, qint64 messageId, const QDateTime &now, bool *changed)
{
    // The read_at condition keeps the first reading time: a second call affects no row and reports
    // changed as false.
    QSqlQuery update = m_db.prepare(u"UPDATE messages SET read_at = ? WHERE id = ? AND account_id = ? AND read_at IS NULL"_s);
    update.addBindValue(isoUtc(now));
    update.addBindValue(messageId);
    update.addBindValue(accountId);
    Database::exec(update);
    if (changed)
        *changed = update.numRowsAffected() == 1;
    // Read after the update, so the record carries its read time. It also tells an already read
    // message, which is returned, from a missing one.
    return find(accountId, messageId);
}

std::optional<Message> MessageStore::remove(qint64 accountId, qint64 messageId)
{
    // The record has to be read before the delete, since callers log it afterwards.
    std::optional<Message> removed = find(accountId, messageId);
    if (!removed)
        return std::nullopt;
    QSqlQuery remove = m_db.prepare(u"DELETE FROM messages WHERE id = ? AND account_id = ?"_s);
    remove.addBindValue(messageId);
    remove.addBindValue(accountId);
    Database::exec(remove);
    return remove.numRowsAffected() == 1 ? removed : std::nullopt;
}
