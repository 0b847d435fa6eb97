#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class Database;

struct TokenPair {
    QString accessToken;
    QString refreshToken;
    qint64 accessExpiresInSeconds = 0;
    qint64 sessionId = 0;
    qint64 accountId = 0;
};

struct Authenticated {
    qint64 accountId = 0;
    qint64 sessionId = 0;
};

// Sign-in sessions and their bearer tokens. A session holds short-lived access
// tokens and a chain of refresh tokens, each usable once: refreshing spends
// the presented token and issues the next pair. Presenting a spent refresh
// token means a copy is in someone else's hands, so the whole session is
// revoked. Only SHA-256 hashes of tokens are stored.
class TokenStore
{
public:
    enum class RefreshError { None, Unknown, Expired, Revoked, Reused };

    struct Lifetimes {
        qint64 accessSeconds = 15 * 60;
        qint64 refreshSeconds = 30 * 24 * 3600;
    };

    TokenStore(Database &database, Lifetimes lifetimes);

    TokenPair startSession(qint64 accountId, const QDateTime &now);
    [[nodiscard]] std::optional<Authenticated> authenticate(const QString &accessToken, const QDateTime &now) const;
    // A replayed token revokes its session; `revokedSession` then names it,
    // so that whatever else that session holds open can be ended too.
    std::optional<TokenPair> refresh(const QString &refreshToken, const QDateTime &now, RefreshError *error, qint64 *revokedSession = nullptr);
    // Revokes the session the refresh token belongs to; returns its id, or 0
    // when the token is unknown.
    qint64 revokeByRefreshToken(const QString &refreshToken, const QDateTime &now);
    // Drops expired tokens and long-revoked sessions.
    void purgeExpired(const QDateTime &now);

private:
    TokenPair issue(qint64 accountId, qint64 sessionId, qint64 nowMs);
    void revokeSession(qint64 sessionId, qint64 nowMs);

    Database &m_db;
    Lifetimes m_lifetimes;
};
