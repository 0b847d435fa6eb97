#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// Counts events per key over a sliding window of time, for limits such as
// "five failures in fifteen minutes". Kept in memory; a restart forgets it.
class RateWindow
{
public:
    RateWindow(int limit, qint64 windowSeconds);

    // The key has had `limit` events within the window.
    [[nodiscard]] bool isFull(const QString &key, const QDateTime &now);
    void record(const QString &key, const QDateTime &now);
    void clear(const QString &key);

private:
    void prune(QList<qint64> &events, qint64 nowMs) const;

    int m_limit;
    qint64 m_windowMs;
    QHash<QString, QList<qint64>> m_events;
};
