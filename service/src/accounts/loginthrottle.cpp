/*
 * Keeps two sliding counts of failed sign-ins, one per name and address and one per address alone;
 * either being full blocks the attempt. A success clears only the first, so signing in to one
 * account does not reset the address's guesses at others.
 */
#include "accounts/loginthrottle.h"

LoginThrottle::LoginThrottle(int maxFailures, qint64 windowSeconds, int maxFailuresPerAddress)
    : m_perName(maxFailures, windowSeconds)
    , m_perAddress(maxFailuresPerAddress, windowSeconds)
{
}

QString LoginThrottle::nameKey(const QString &identifier, qint64 accountId, const QHostAddress &source)
{
    // An account's e-mail and user name share one count.
    const QString name = accountId ? u'#' + QString::number(accountId) : identifier.toCaseFolded();
    return name + u'|' + source.toString();
}

bool LoginThrottle::isBlocked(const QString &identifier, qint64 accountId, const QHostAddress &source, const QDateTime &now)
{
    return m_perName.isFull(nameKey(identifier, accountId, source), now) || m_perAddress.isFull(source.toString(), now);
}

void LoginThrottle::recordFailure(const QString &identifier, qint64 accountId, const QHostAddress &source, const QDateTime &now)
{
    m_perName.record(nameKey(identifier, accountId, source), now);
    m_perAddress.record(source.toString(), now);
}

void LoginThrottle::recordSuccess(const QString &identifier, qint64 accountId, const QHostAddress &source)
{
    m_perName.clear(nameKey(identifier, accountId, source));
}
