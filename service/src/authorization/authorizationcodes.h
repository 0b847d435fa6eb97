#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class Database;

// One-time codes that carry an approval from the person to the application,
// bound to the application, the redirect URI and a PKCE S256 challenge. A code
// is spent by the first attempt to exchange it, right or wrong, so a stolen
// code cannot be tried against many verifiers.
class AuthorizationCodes
{
public:
    enum class ExchangeError { None, Unknown, Spent, Expired, WrongClient, WrongRedirect, WrongVerifier };

    AuthorizationCodes(Database &database, qint64 lifetimeSeconds);

    // BASE64URL(SHA-256(verifier)) without padding: 43 characters.
    [[nodiscard]] static bool isWellFormedChallenge(const QString &challenge);
    // 43 to 128 characters of the unreserved set, as PKCE requires.
    [[nodiscard]] static bool isWellFormedVerifier(const QString &verifier);
    [[nodiscard]] static QString challengeFor(const QString &verifier);

    QString issue(qint64 applicationId, qint64 accountId, const QString &redirectUri, const QString &challenge, const QDateTime &now);

    // The account the code was issued for, or nothing with `error` set.
    std::optional<qint64> exchange(qint64 applicationId, const QString &code, const QString &verifier, const QString &redirectUri, const QDateTime &now,
                                   ExchangeError *error);

    void purgeExpired(const QDateTime &now);

private:
    Database &m_db;
    qint64 m_lifetimeSeconds;
};
