/*
 * Issues and redeems one-time codes through the authorization_codes table. issue() stores the hash
 * of a new code with what it is bound to and returns the plain code, which is not written to the
 * table. exchange() finds the row by that hash, marks it used and commits, and compares the
 * caller's details with it after that. Times are milliseconds since the epoch, taken from the
 * `now` the caller passes.
 */
#include "authorization/authorizationcodes.h"

#include "common/database.h"
#include "common/securerandom.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QVariant>

using namespace Qt::StringLiterals;

AuthorizationCodes::AuthorizationCodes(Database &database, qint64 lifetimeSeconds)
    : m_db(database)
    , m_lifetimeSeconds(lifetimeSeconds)
{
}

bool AuthorizationCodes::isWellFormedChallenge(const QString &challenge)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]{43}$"_s);
    return pattern.match(challenge).hasMatch();
}

bool AuthorizationCodes::isWellFormedVerifier(const QString &verifier)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9._~-]{43,128}$"_s);
    return pattern.match(verifier).hasMatch();
}

QString AuthorizationCodes::challengeFor(const QString &verifier)
{
    // Latin-1 loses nothing for a verifier that passed isWellFormedVerifier, since that set is
    // ASCII; exchange() makes that check first.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(SecureRandom::base64Url(digest));
}

QString AuthorizationCodes::issue(qint64 applicationId, qint64 accountId, const QString &redirectUri, const QString &challenge, const QDateTime &now)
{
    const QString code = SecureRandom::token();
    QSqlQuery insert = m_db.prepare(u"INSERT INTO authorization_codes (code_hash, application_id, account_id, redirect_uri, code_challenge, expires_at) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"_s);
    insert.addBindValue(SecureRandom::tokenHash(code));
    insert.addBindValue(applicationId);
    insert.addBindValue(accountId);
    insert.addBindValue(redirectUri);
    insert.addBindValue(challenge);
    // With a lifetime of 60 seconds, a code issued at 1,000,000 ms expires at 1,060,000 ms, and
    // exchange() refuses it from that very millisecond on.
    insert.addBindValue(now.toMSecsSinceEpoch() + m_lifetimeSeconds * 1000);
    Database::exec(insert);
    return code;
}

std::optional<qint64> AuthorizationCodes::exchange(qint64 applicationId, const QString &code, const QString &verifier, const QString &redirectUri,
                                                   const QDateTime &now, ExchangeError *error)
{
    auto fail = [error](ExchangeError reason) -> std::optional<qint64> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (error)
        *error = ExchangeError::None;
    if (code.isEmpty())
        return fail(ExchangeError::Unknown);

    const QString hash = SecureRandom::tokenHash(code);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // A return before commit() rolls back in the destructor, so an unknown or already spent code
    // changes nothing.
    Database::Transaction transaction(m_db);
    QSqlQuery lookup = m_db.prepare(u"SELECT application_id, account_id, redirect_uri, code_challenge, expires_at, used_at "
                                    "FROM authorization_codes WHERE code_hash = ?"_s);
    lookup.addBindValue(hash);
    Database::exec(lookup);
    if (!lookup.next())
        return fail(ExchangeError::Unknown);
    const qint64 codeApplication = lookup.value(0).toLongLong();
    const qint64 accountId = lookup.value(1).toLongLong();
    const QString codeRedirect = lookup.value(2).toString();
    const QString challenge = lookup.value(3).toString();
    const qint64 expiresAt = lookup.value(4).toLongLong();
    const bool used = !lookup.value(5).isNull();
    lookup.finish();
    if (used)
        return fail(ExchangeError::Spent);

    // The condition on used_at lets the update itself decide who spends the code: if the row was
    // spent since the SELECT, no row changes and the caller gets Spent.
    QSqlQuery spend = m_db.prepare(u"UPDATE authorization_codes SET used_at = ? WHERE code_hash = ? AND used_at IS NULL"_s);
    spend.addBindValue(nowMs);
    spend.addBindValue(hash);
    Database::exec(spend);
    if (spend.numRowsAffected() != 1)
        return fail(ExchangeError::Spent);
    // Committed before the remaining checks, because a rollback on a wrong client, redirect or
    // verifier would make the code usable again.
    transaction.commit();

    if (expiresAt <= nowMs)
        return fail(ExchangeError::Expired);
    if (codeApplication != applicationId)
        return fail(ExchangeError::WrongClient);
    if (codeRedirect != redirectUri)
        return fail(ExchangeError::WrongRedirect);
    if (!isWellFormedVerifier(verifier) || !SecureRandom::constantTimeEquals(challengeFor(verifier).toLatin1(), challenge.toLatin1())) {
        return fail(ExchangeError::WrongVerifier);
    }
    return accountId;
}

void AuthorizationCodes::purgeExpired(const QDateTime &now)
{
    // Spent codes stay until they expire, so a replay is reported as Spent before the purge and as
    // Unknown after it.
    QSqlQuery purge = m_db.prepare(u"DELETE FROM authorization_codes WHERE expires_at <= ?"_s);
    purge.addBindValue(now.toMSecsSinceEpoch());
    Database::exec(purge);
}
