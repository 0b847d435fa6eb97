#pragma once

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

// Slows down password guessing: after a number of failures for one name from
// one address within a window, further attempts are refused until the window
// has passed. Counting per address as well keeps a stranger from locking a
// person out of their own account. Kept in memory; a restart forgets it.
class LoginThrottle
{
public:
    LoginThrottle(int maxFailures = 5, qint64 windowSeconds = 15 * 60);

    [[nodiscard]] bool isBlocked(const QString &identifier, const QHostAddress &source, const QDateTime &now);
    void recordFailure(const QString &identifier, const QHostAddress &source, const QDateTime &now);
    void recordSuccess(const QString &identifier, const QHostAddress &source);

private:
    [[nodiscard]] static QString key(const QString &identifier, const QHostAddress &source);
    void prune(QList<qint64> &failures, qint64 nowMs) const;

    int m_maxFailures;
    qint64 m_windowMs;
    QHash<QString, QList<qint64>> m_failures;
};
