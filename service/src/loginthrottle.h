#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// Slows down password guessing against one name: after a number of failures
// within a window, further attempts for that name are refused until the
// window has passed. Kept in memory; a restart forgets it.
class LoginThrottle
{
public:
    LoginThrottle(int maxFailures = 5, qint64 windowSeconds = 15 * 60);

    [[nodiscard]] bool isBlocked(const QString &identifier, const QDateTime &now);
    void recordFailure(const QString &identifier, const QDateTime &now);
    void recordSuccess(const QString &identifier);

private:
    void prune(QList<qint64> &failures, qint64 nowMs) const;

    int m_maxFailures;
    qint64 m_windowMs;
    QHash<QString, QList<qint64>> m_failures;
};
