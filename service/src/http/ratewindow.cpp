/*
 * Keeps a list of event times in milliseconds for each key and drops the expired ones when that
 * key is asked about or added to. record() does not look at the limit, so a caller has to ask
 * isFull() first.
 */
#include "http/ratewindow.h"

namespace
{

// Bounds the memory an attacker can make us spend on made-up keys.
constexpr qsizetype maxKeys = 100000;

} // namespace

RateWindow::RateWindow(int limit, qint64 windowSeconds)
    : m_limit(limit)
    , m_windowMs(windowSeconds * 1000)
{
}

void RateWindow::prune(QList<qint64> &events, qint64 nowMs) const
{
    // With a 900 second window, an event at 0 ms still counts at 899999 and is gone at 900000.
    events.removeIf([&](qint64 at) { return at <= nowMs - m_windowMs; });
}

bool RateWindow::isFull(const QString &key, const QDateTime &now)
{
    auto it = m_events.find(key);
    if (it == m_events.end())
        return false;
    prune(*it, now.toMSecsSinceEpoch());
    if (it->isEmpty()) {
        m_events.erase(it);
        return false;
    }
    return it->size() >= m_limit;
}

void RateWindow::record(const QString &key, const QDateTime &now)
{
    // Sweeping visits every key, so it waits until the table is past the cap.
    if (m_events.size() > maxKeys)
        m_events.removeIf([&](QHash<QString, QList<qint64>>::iterator it) {
            prune(it.value(), now.toMSecsSinceEpoch());
            return it.value().isEmpty();
        });
    if (m_events.size() > maxKeys)
        m_events.clear();
    QList<qint64> &events = m_events[key];
    prune(events, now.toMSecsSinceEpoch());
    events.append(now.toMSecsSinceEpoch());
}

void RateWindow::clear(const QString &key)
{
    m_events.remove(key);
}
