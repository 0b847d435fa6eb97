/*
 * Keeps sessions and their tokens in three tables, with times in milliseconds since the epoch.
 * `startSession` creates a session and its first pair, `authenticate` checks an access token, and
 * `refresh` trades a refresh token for a new pair in the same session. Revoking marks the session
 * row, which both checks consult. Methods that write open one transaction around all their steps,
 * while the private helpers rely on the caller's.
 */
#include "accounts/tokenstore.h"

#include "common/database.h"
#include "common/securerandom.h"

#include <QVariant>

using namespace Qt::StringLiterals;

TokenStore::TokenStore(Database &database, Lifetimes lifetimes)
    : m_db(database)
    , m_lifetimes(lifetimes)
{
}

// The plain tokens exist only in the returned pair; the tables get their hashes, so a lost token
// cannot be read back.
TokenPair TokenStore::issue(qint64 accountId, qint64 sessionId, qint64 nowMs)
{
    TokenPair pair;
    pair.accessToken = SecureRandom::token();
    pair.refreshToken = SecureRandom::token();
    pair.accessExpiresInSeconds = m_lifetimes.accessSeconds;
    pair.sessionId = sessionId;
    pair.accountId = accountId;

    QSqlQuery access = m_db.prepare(u"INSERT INTO access_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)"_s);
    access.addBindValue(SecureRandom::tokenHash(pair.accessToken));
    access.addBindValue(sessionId);
    // With the default 900 seconds, a token issued at 1000000 ms expires at 1900000 ms.
    access.addBindValue(nowMs + m_lifetimes.accessSeconds * 1000);
    Database::exec(access);

    QSqlQuery refresh = m_db.prepare(u"INSERT INTO refresh_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)"_s);
    refresh.addBindValue(SecureRandom::tokenHash(pair.refreshToken));
    refresh.addBindValue(sessionId);
    refresh.addBindValue(nowMs + m_lifetimes.refreshSeconds * 1000);
    Database::exec(refresh);
    return pair;
}

TokenPair TokenStore::startSession(qint64 accountId, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // The session and its tokens must appear together: `purgeExpired` deletes any session that has
    // no refresh token.
    Database::Transaction transaction(m_db);
    QSqlQuery session = m_db.prepare(u"INSERT INTO sessions (account_id, created_at) VALUES (?, ?)"_s);
    session.addBindValue(accountId);
    session.addBindValue(nowMs);
    Database::exec(session);
    const TokenPair pair = issue(accountId, session.lastInsertId().toLongLong(), nowMs);
    transaction.commit();
    return pair;
}

std::optional<Authenticated> TokenStore::authenticate(const QString &accessToken, const QDateTime &now) const
{
    if (accessToken.isEmpty())
        return std::nullopt;
    // The expiry is exclusive: at the very millisecond of `expires_at` the token is refused. The
    // join makes a revocation take effect at once, whatever the token's own expiry.
    QSqlQuery query = m_db.prepare(u"SELECT s.account_id, s.id FROM access_tokens a JOIN sessions s ON s.id = a.session_id "
                                   "WHERE a.token_hash = ? AND a.expires_at > ? AND s.revoked_at IS NULL"_s);
    query.addBindValue(SecureRandom::tokenHash(accessToken));
    query.addBindValue(now.toMSecsSinceEpoch());
    Database::exec(query);
    if (!query.next())
        return std::nullopt;
    return Authenticated{query.value(0).toLongLong(), query.value(1).toLongLong()};
}

std::optional<TokenPair> TokenStore::refresh(const QString &refreshToken, const QDateTime &now, RefreshError *error, qint64 *revokedSession)
{
    auto fail = [error](RefreshError reason) -> std::optional<TokenPair> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // The outputs are reset first, so early returns leave no stale values with the caller.
    if (error)
        *error = RefreshError::None;
    if (revokedSession)
        *revokedSession = 0;
    if (refreshToken.isEmpty())
        return fail(RefreshError::Unknown);

    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QString hash = SecureRandom::tokenHash(refreshToken);
    Database::Transaction transaction(m_db);
    QSqlQuery lookup = m_db.prepare(u"SELECT r.session_id, r.expires_at, r.used_at, s.revoked_at, s.account_id FROM refresh_tokens r "
                                    "JOIN sessions s ON s.id = r.session_id WHERE r.token_hash = ?"_s);
    lookup.addBindValue(hash);
    Database::exec(lookup);
    if (!lookup.next())
        return fail(RefreshError::Unknown);
    const qint64 sessionId = lookup.value(0).toLongLong();
    const qint64 expiresAt = lookup.value(1).toLongLong();
    const bool used = !lookup.value(2).isNull();
    const bool revoked = !lookup.value(3).isNull();
    const qint64 accountId = lookup.value(4).toLongLong();
    // Ends the read before the same tables are written below.
    lookup.finish();

    // Comes before the replay check, so replaying a token of a session already revoked does not
    // report that session a second time.
    if (revoked)
        return fail(RefreshError::Revoked);
    // Tested before expiry, so a spent token still gives away a replay after it has expired, until
    // the purge removes it.
    if (used) {
        revokeSession(sessionId, nowMs);
        // The call fails, but the revocation has to be kept, so it is committed before returning.
        transaction.commit();
        if (revokedSession)
            *revokedSession = sessionId;
        return fail(RefreshError::Reused);
    }
    if (expiresAt <= nowMs)
        return fail(RefreshError::Expired);

    // The condition on `used_at` lets a token be spent only once: if another call marked it after
    // the lookup, no row changes and no pair is issued.
    QSqlQuery spend = m_db.prepare(u"UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ? AND used_at IS NULL"_s);
    spend.addBindValue(nowMs);
    spend.addBindValue(hash);
    Database::exec(spend);
    if (spend.numRowsAffected() != 1)
        return fail(RefreshError::Reused);

    // The new refresh token gets a full lifetime, so a session lasts as long as it is refreshed in
    // time. Earlier access tokens are left to run out.
    const TokenPair pair = issue(accountId, sessionId, nowMs);
    transaction.commit();
    return pair;
}

void TokenStore::revokeSession(qint64 sessionId, qint64 nowMs)
{
    // An earlier revocation keeps its first time.
    QSqlQuery revoke = m_db.prepare(u"UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL"_s);
    revoke.addBindValue(nowMs);
    revoke.addBindValue(sessionId);
    Database::exec(revoke);
    // The tokens are useless now; removing them keeps the table small.
    QSqlQuery dropAccess = m_db.prepare(u"DELETE FROM access_tokens WHERE session_id = ?"_s);
    dropAccess.addBindValue(sessionId);
    Database::exec(dropAccess);
}

// Ignores expiry, use and earlier revocation, so an old token still ends its session and returns
// the id.
qint64 TokenStore::revokeByRefreshToken(const QString &refreshToken, const QDateTime &now)
{
    if (refreshToken.isEmpty())
        return 0;
    Database::Transaction transaction(m_db);
    QSqlQuery lookup = m_db.prepare(u"SELECT session_id FROM refresh_tokens WHERE token_hash = ?"_s);
    lookup.addBindValue(SecureRandom::tokenHash(refreshToken));
    Database::exec(lookup);
    if (!lookup.next())
        return 0;
    const qint64 sessionId = lookup.value(0).toLongLong();
    lookup.finish();
    revokeSession(sessionId, now.toMSecsSinceEpoch());
    transaction.commit();
    return sessionId;
}

void TokenStore::purgeExpired(const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    Database::Transaction transaction(m_db);
    QSqlQuery access = m_db.prepare(u"DELETE FROM access_tokens WHERE expires_at <= ?"_s);
    access.addBindValue(nowMs);
    Database::exec(access);
    // Must run before the sessions are deleted, so that a session whose last refresh token has
    // just expired goes in the same pass.
    QSqlQuery refresh = m_db.prepare(u"DELETE FROM refresh_tokens WHERE expires_at <= ?"_s);
    refresh.addBindValue(nowMs);
    Database::exec(refresh);
    // A session without refresh tokens can never be used again. Revoked
    // sessions keep their spent tokens until these expire, so that a replay
    // is still recognised as one.
    QSqlQuery sessions = m_db.prepare(u"DELETE FROM sessions WHERE NOT EXISTS (SELECT 1 FROM refresh_tokens r WHERE r.session_id = sessions.id)"_s);
    Database::exec(sessions);
    transaction.commit();
}
