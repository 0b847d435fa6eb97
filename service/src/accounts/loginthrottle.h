#pragma once

#include "http/ratewindow.h"

#include <QDateTime>
#include <QHostAddress>
#include <QString>

// Slows down password guessing. Failures count per account (whichever of
// its names was typed), per typed name (for names without an account) and
// per address across all names; past the limit further attempts are refused
// until the window has passed. Counting a name or an account per address
// keeps a stranger from locking a person out of their own account; the
// wider limit per address keeps one address from trying name after name.
class LoginThrottle
{
public:
    LoginThrottle(int maxFailures = 5, qint64 windowSeconds = 15 * 60, int maxFailuresPerAddress = 50);

    // `accountId` is 0 when the name belongs to no account.
    [[nodiscard]] bool isBlocked(const QString &identifier, qint64 accountId, const QHostAddress &source, const QDateTime &now);
    void recordFailure(const QString &identifier, qint64 accountId, const QHostAddress &source, const QDateTime &now);
    void recordSuccess(const QString &identifier, qint64 accountId, const QHostAddress &source);

private:
    [[nodiscard]] static QString nameKey(const QString &identifier, qint64 accountId, const QHostAddress &source);

    RateWindow m_perName;
    RateWindow m_perAddress;
};
