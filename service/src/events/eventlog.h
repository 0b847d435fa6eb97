#pragma once

#include "common/clock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>

class Database;
class QSqlQuery;

// One event of an account as the streams send it. `id` counts per account
// and only ever grows; `data` is the compact JSON text of the "data:" line.
struct LoggedEvent {
    qint64 id = 0;
    qint64 accountId = 0;
    QString type;
    QByteArray data;
};

// Each account's recent events, so that a stream that was cut can pick up
// after the last event its client saw. Only a window is held, by count and by
// age, so what a reconnecting client costs does not grow with how long it
// was away.
class EventLog
{
public:
    struct Window {
        int events = 1000;
        std::chrono::hours age{24};
    };

    EventLog(Database &database, Window window, Clock clock);

    // Gives the event the account's next id and keeps it, dropping what falls
    // out of the window. Runs in the caller's transaction, so the event is
    // kept exactly when the change it reports is.
    LoggedEvent append(qint64 accountId, const QString &type, const QJsonObject &data);

    // The id of the account's newest event, 0 before its first: where a
    // snapshot read now stands in the account's history.
    [[nodiscard]] qint64 position(qint64 accountId) const;
    // Whether a stream can pick up after `id`: it is the newest event, or the
    // window still holds the one after it (and so every later one). The event
    // `id` itself may have aged out; what matters is that nothing after it did.
    [[nodiscard]] bool canResumeAfter(qint64 accountId, qint64 id) const;
    // At most `limit` held events of the account after `id`, oldest first.
    [[nodiscard]] QList<LoggedEvent> after(qint64 accountId, qint64 id, int limit) const;

    // Appending prunes only the account written to; this catches the
    // accounts that have gone quiet, so old events do not stay on disk.
    void purgeExpired();

private:
    [[nodiscard]] QString cutoff() const;
    // Binds the four values of the held-window condition, in its order.
    void bindHeld(QSqlQuery &query, qint64 accountId) const;

    Database &m_db;
    Window m_window;
    Clock m_clock;
};
