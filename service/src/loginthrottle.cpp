/*
 * Keeps failure times for each pair of name and address and blocks the pair once enough of them
 * lie inside the window. It relies on the caller to ask isBlocked() before an attempt and to
 * report the outcome with recordFailure() or recordSuccess(), which forgets the pair.
 */
#include "loginthrottle.h"

LoginThrottle::LoginThrottle(int maxFailures, qint64 windowSeconds)
    : m_maxFailures(maxFailures)
    , m_windowMs(windowSeconds * 1000)
{
}

QString LoginThrottle::key(const QString &identifier, const QHostAddress &source)
{
    // Case folding makes "Bob" and "bob" share one count.
    return identifier.toCaseFolded() + u'|' + source.toString();
}

void LoginThrottle::prune(QList<qint64> &failures, qint64 nowMs) const
{
    failures.removeIf([&](qint64 at) { return at <= nowMs - m_windowMs; });
}

bool LoginThrottle::isBlocked(const QString &identifier, const QHostAddress &source, const QDateTime &now)
{
    auto it = m_failures.find(key(identifier, source));
    if (it == m_failures.end())
        return false;
    prune(*it, now.toMSecsSinceEpoch());
    if (it->isEmpty()) {
        m_failures.erase(it);
        return false;
    }
    // With the default of 5, the fifth failure inside the window blocks the next attempt.
    return it->size() >= m_maxFailures;
}

void LoginThrottle::recordFailure(const QString &identifier, const QHostAddress &source, const QDateTime &now)
{
    // Bound the memory an attacker can make us spend on made-up names.
    if (m_failures.size() > 100000)
        m_failures.clear();
    QList<qint64> &failures = m_failures[key(identifier, source)];
    prune(failures, now.toMSecsSinceEpoch());
    failures.append(now.toMSecsSinceEpoch());
}

void LoginThrottle::recordSuccess(const QString &identifier, const QHostAddress &source)
{
    m_failures.remove(key(identifier, source));
}
