/*
 * Holds the token pair and its renewal time in memory and mirrors them in the secure store under
 * three keys. load() fills the members from the store, taking over a pair left in the preferences
 * when needed. save() and clear() change the store first and the members after, so a store call
 * that throws leaves the members as they were and emits nothing. The questions about sign-in and
 * renewal are answered from the members and the clock, without touching a store.
 */
#include "session/session.h"

#include "platform/clock.h"
#include "platform/preferencesstore.h"
#include "platform/securecredentialstore.h"
#include "session/isotimestamp.h"

using namespace Qt::StringLiterals;

namespace
{
const QString accessTokenKey = u"access_token"_s;
const QString refreshTokenKey = u"refresh_token"_s;
const QString lastRenewedAtKey = u"session_last_renewed_at"_s;
}

Session::Session(SecureCredentialStore *store, PreferencesStore *preferences, const Clock *clock)
    : m_store(store)
    , m_preferences(preferences)
    , m_clock(clock)
{
}

QCoro::Task<std::unique_ptr<Session>> Session::load(SecureCredentialStore *store, PreferencesStore *preferences, const Clock *clock)
{
    std::unique_ptr<Session> session(new Session(store, preferences, clock));
    // The first screen waits for this: one batch, so no key waits for the one before.
    const QStringList keys{accessTokenKey, refreshTokenKey, lastRenewedAtKey};
    const QMap<QString, QString> stored = co_await store->readMany(keys);
    // A key missing from the map becomes nullopt, which keeps "not stored" apart from a stored
    // empty string.
    const auto storedValue = [&stored](const QString &key) { return stored.contains(key) ? std::optional(stored.value(key)) : std::nullopt; };
    std::optional<QString> accessToken = storedValue(accessTokenKey);
    std::optional<QString> refreshToken = storedValue(refreshTokenKey);
    std::optional<QString> lastRenewedText = storedValue(lastRenewedAtKey);

    const std::optional<QString> legacyAccessToken = preferences->value(accessTokenKey);
    const std::optional<QString> legacyRefreshToken = preferences->value(refreshTokenKey);
    // The preferences count only when they hold both tokens and the secure store lacks at least
    // one. Both tokens are then replaced together, so a pair is never mixed from two places.
    if ((!accessToken || !refreshToken) && legacyAccessToken && legacyRefreshToken) {
        if (!lastRenewedText) {
            lastRenewedText = preferences->value(lastRenewedAtKey);
        }
        co_await store->write(accessTokenKey, *legacyAccessToken);
        co_await store->write(refreshTokenKey, *legacyRefreshToken);
        if (lastRenewedText) {
            co_await store->write(lastRenewedAtKey, *lastRenewedText);
        }
        // Only after the writes: one that throws leaves the older copy in place instead of losing
        // the sign-in.
        session->clearLegacySession();
        accessToken = legacyAccessToken;
        refreshToken = legacyRefreshToken;
    }

    session->m_accessToken = accessToken;
    session->m_refreshToken = refreshToken;
    // Text that does not parse counts as no renewal time, which makes a signed-in session due.
    session->m_lastRenewedAt = lastRenewedText ? parseIsoTimestamp(*lastRenewedText) : std::nullopt;
    co_return session;
}

std::unique_ptr<Session> Session::unavailable(SecureCredentialStore *store, PreferencesStore *preferences, const Clock *clock, QString problem)
{
    std::unique_ptr<Session> session(new Session(store, preferences, clock));
    session->m_storageProblem = std::move(problem);
    return session;
}

QCoro::Task<> Session::save(QString accessToken, QString refreshToken)
{
    // Taken before the writes, so a save that runs past midnight is stamped with the day it began.
    const QDateTime now = m_clock->now().toUTC();
    // The refresh token first: the one it replaces may already be spent, and
    // an interruption after this write leaves an old access token beside the
    // new refresh token, a pair that a refresh repairs.
    co_await m_store->write(refreshTokenKey, refreshToken);
    co_await m_store->write(accessTokenKey, accessToken);
    co_await m_store->write(lastRenewedAtKey, formatIsoTimestamp(now));
    clearLegacySession();
    m_accessToken = std::move(accessToken);
    m_refreshToken = std::move(refreshToken);
    m_lastRenewedAt = now;
    Q_EMIT changed();
}

// The members keep the old pair until the three removals are done, so isSignedIn() can still be
// true while the store is being emptied.
QCoro::Task<> Session::clear()
{
    co_await m_store->remove(accessTokenKey);
    co_await m_store->remove(refreshTokenKey);
    co_await m_store->remove(lastRenewedAtKey);
    clearLegacySession();
    m_accessToken.reset();
    m_refreshToken.reset();
    m_lastRenewedAt.reset();
    Q_EMIT changed();
}

bool Session::isSignedIn() const
{
    // Half a pair, or an empty token, counts as signed out.
    return m_accessToken && !m_accessToken->isEmpty() && m_refreshToken && !m_refreshToken->isEmpty();
}

bool Session::needsDailyRenewal() const
{
    if (!isSignedIn()) {
        return false;
    }
    if (!m_lastRenewedAt) {
        return true;
    }
    // Only the local calendar day counts: a session renewed at 23:59 is due a minute later.
    return m_clock->now().toLocalTime().date() != m_lastRenewedAt->toLocalTime().date();
}

// Runs once the secure store has been updated, so that a later load() cannot bring an old pair
// back from the preferences.
void Session::clearLegacySession()
{
    m_preferences->remove(accessTokenKey);
    m_preferences->remove(refreshTokenKey);
    m_preferences->remove(lastRenewedAtKey);
}
