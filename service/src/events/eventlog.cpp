#include "events/eventlog.h"

#include "common/database.h"

#include <QJsonDocument>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace
{

// The window as reads see it: the account's last `events` ids, none older
// than the age. Pruning on write only frees the space; the clock moves on
// without writes, and the window may have been made smaller since the rows
// were written.
const QString held = u"account_id = ? AND event_id > (SELECT last_event_id FROM accounts WHERE id = ?) - ? AND created_at >= ?"_s;

} // namespace

void EventLog::bindHeld(QSqlQuery &query, qint64 accountId) const
{
    query.addBindValue(accountId);
    query.addBindValue(accountId);
    query.addBindValue(m_window.events);
    query.addBindValue(cutoff());
}

EventLog::EventLog(Database &database, Window window, Clock clock)
    : m_db(database)
    , m_window(window)
    , m_clock(std::move(clock))
{
}

QString EventLog::cutoff() const
{
    return isoUtc(m_clock().addSecs(-std::chrono::duration_cast<std::chrono::seconds>(m_window.age).count()));
}

LoggedEvent EventLog::append(qint64 accountId, const QString &type, const QJsonObject &data)
{
    QSqlQuery advance = m_db.prepare(u"UPDATE accounts SET last_event_id = last_event_id + 1 WHERE id = ?"_s);
    advance.addBindValue(accountId);
    Database::exec(advance);
    QSqlQuery current = m_db.prepare(u"SELECT last_event_id FROM accounts WHERE id = ?"_s);
    current.addBindValue(accountId);
    Database::exec(current);
    if (!current.next())
        throw DatabaseError("no account " + std::to_string(accountId) + " to log an event for");

    LoggedEvent event{current.value(0).toLongLong(), accountId, type, QJsonDocument(data).toJson(QJsonDocument::Compact)};
    QSqlQuery insert = m_db.prepare(u"INSERT INTO account_events (account_id, event_id, type, data, created_at) VALUES (?, ?, ?, ?, ?)"_s);
    insert.addBindValue(accountId);
    insert.addBindValue(event.id);
    insert.addBindValue(type);
    insert.addBindValue(QString::fromUtf8(event.data));
    insert.addBindValue(isoUtc(m_clock()));
    Database::exec(insert);

    // Two range deletes on the account's own keys: usually the one event that
    // just fell out by count, rarely a few that aged out.
    QSqlQuery byCount = m_db.prepare(u"DELETE FROM account_events WHERE account_id = ? AND event_id <= ?"_s);
    byCount.addBindValue(accountId);
    byCount.addBindValue(event.id - m_window.events);
    Database::exec(byCount);
    QSqlQuery byAge = m_db.prepare(u"DELETE FROM account_events WHERE account_id = ? AND created_at < ?"_s);
    byAge.addBindValue(accountId);
    byAge.addBindValue(cutoff());
    Database::exec(byAge);
    return event;
}

qint64 EventLog::position(qint64 accountId) const
{
    QSqlQuery query = m_db.prepare(u"SELECT last_event_id FROM accounts WHERE id = ?"_s);
    query.addBindValue(accountId);
    Database::exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

bool EventLog::canResumeAfter(qint64 accountId, qint64 id) const
{
    const qint64 newest = position(accountId);
    if (id < 0 || id > newest)
        return false;
    if (id == newest)
        return true;
    // Ids are handed out one after the other, and the window drops the
    // oldest first: holding the next one means holding everything after.
    QSqlQuery query = m_db.prepare(u"SELECT 1 FROM account_events WHERE "_s + held + u" AND event_id = ?"_s);
    bindHeld(query, accountId);
    query.addBindValue(id + 1);
    Database::exec(query);
    return query.next();
}

QList<LoggedEvent> EventLog::after(qint64 accountId, qint64 id, int limit) const
{
    QSqlQuery query = m_db.prepare(u"SELECT event_id, type, data FROM account_events WHERE "_s + held + u" AND event_id > ? ORDER BY event_id LIMIT ?"_s);
    bindHeld(query, accountId);
    query.addBindValue(id);
    query.addBindValue(limit);
    Database::exec(query);
    QList<LoggedEvent> events;
    while (query.next())
        events.append({query.value(0).toLongLong(), accountId, query.value(1).toString(), query.value(2).toString().toUtf8()});
    return events;
}

void EventLog::purgeExpired()
{
    QSqlQuery purge = m_db.prepare(u"DELETE FROM account_events WHERE created_at < ?"_s);
    purge.addBindValue(cutoff());
    Database::exec(purge);
}
