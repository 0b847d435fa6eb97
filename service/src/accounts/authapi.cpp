/*
 * Serves the account endpoints over JSON: handlers read the body or the bearer token, ask the
 * stores, and return a reply or throw an ApiError. Registration and sign-in run in two stages:
 * checks on the calling thread, then password work in the hashing pool, whose callback starts the
 * session and finishes a pending reply. Refresh, sign-out and the profile answer at once. The
 * lambdas hold `this` and the hasher by reference, so both must outlive the routes and the queued
 * work.
 */
#include "accounts/authapi.h"

#include "accounts/accountstore.h"
#include "accounts/hashingpool.h"
#include "accounts/loginthrottle.h"
#include "accounts/passwordhasher.h"
#include "events/eventhub.h"
#include "http/jsonrequest.h"
#include "http/ratewindow.h"

#include <QPointer>
#include <QRegularExpression>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{

// One text for an unknown, expired, revoked or replayed token, so the answer does not tell which
// it was.
const QString sessionExpired = u"登录状态已失效，请重新登录"_s;
const QString wrongCredentials = u"账号或密码错误"_s;
const QString tooManyAttempts = u"尝试次数过多，请稍后再试"_s;

} // namespace

Authenticated requireSession(const HttpRequest &request, const TokenStore &tokens, const QDateTime &now)
{
    const QString token = request.bearerToken();
    if (token.isEmpty())
        throw ApiError::unauthorized(u"请先登录"_s);
    const std::optional<Authenticated> session = tokens.authenticate(token, now);
    if (!session)
        throw ApiError::unauthorized(sessionExpired);
    return *session;
}

void PasswordServices::admitRegistration(const QHostAddress &source, const QDateTime &now)
{
    // Only looks at the window; `registerAccount` does the counting. Both must build the key with
    // `toString()`, or the count would never be found.
    if (registrations.isFull(source.toString(), now))
        throw ApiError::tooMany(u"注册过于频繁，请稍后再试"_s);
}

// `passwords` is copied, but its members are references, so the copy still shares one pool and one
// set of limits with its other users.
AuthApi::AuthApi(AccountStore &accounts, TokenStore &tokens, PasswordServices passwords, EventHub &events, Clock clock)
    : m_accounts(accounts)
    , m_tokens(tokens)
    , m_passwords(passwords)
    , m_events(events)
    , m_clock(std::move(clock))
{
}

void AuthApi::registerRoutes(HttpServer &server)
{
    using Method = QHttpServerRequest::Method;
    server.route(Method::Post, u"/api/v1/auth/register"_s, [this](const HttpRequest &r) { return registerAccount(r); });
    server.route(Method::Post, u"/api/v1/auth/login"_s, [this](const HttpRequest &r) { return login(r); });
    server.route(Method::Post, u"/api/v1/auth/refresh"_s, [this](const HttpRequest &r) { return refresh(r); });
    server.route(Method::Post, u"/api/v1/auth/logout"_s, [this](const HttpRequest &r) { return logout(r); });
    server.route(Method::Get, u"/api/v1/me"_s, [this](const HttpRequest &r) { return me(r); });
}

QString AuthApi::validatedEmail(const QString &text)
{
    // Asks for exactly one "@" with something on both sides and no white space: "a@b" passes,
    // "a@b@c" and "a b@c" do not. Static, so the pattern is built once.
    static const QRegularExpression shape(u"^[^@\\s]+@[^@\\s]+$"_s);
    const QString email = text.trimmed();
    if (email.size() > 254 || !shape.match(email).hasMatch())
        throw ApiError::badRequest(u"请输入正确邮箱"_s);
    return email;
}

void AuthApi::checkNewPassword(const QString &password)
{
    // `size()` counts UTF-16 units, so a character outside the basic plane counts as two. Lengths
    // 8 and 128 are both accepted.
    if (password.size() < 8)
        throw ApiError::badRequest(u"密码至少 8 位"_s);
    if (password.size() > 128)
        throw ApiError::badRequest(u"密码不能超过 128 位"_s);
}

QJsonObject AuthApi::sessionJson(const TokenPair &pair, qint64 accountId) const
{
    QJsonObject data{
        {u"access_token"_s, pair.accessToken},
        {u"refresh_token"_s, pair.refreshToken},
        {u"token_type"_s, u"Bearer"_s},
        {u"expires_in"_s, pair.accessExpiresInSeconds},
    };
    // Read afresh for each reply; when the account is not found the tokens go out without
    // "profile".
    if (const std::optional<Account> account = m_accounts.findById(accountId))
        data.insert(u"profile"_s, account->toProfileJson());
    return data;
}

std::optional<HttpReply> AuthApi::registerAccount(const HttpRequest &request)
{
    const QJsonObject body = JsonRequest::object(request.body);
    const QString email = validatedEmail(JsonRequest::requiredString(body, u"email"_s));
    const QString password = JsonRequest::requiredString(body, u"password"_s);
    checkNewPassword(password);
    QString displayName;
    // A missing name is allowed and leaves `displayName` empty; a name that is given but blank is
    // refused.
    if (const std::optional<QString> given = JsonRequest::optionalString(body, u"display_name"_s)) {
        displayName = given->trimmed();
        if (displayName.isEmpty())
            throw ApiError::badRequest(u"请输入你的称呼"_s);
        if (displayName.size() > 40)
            throw ApiError::badRequest(u"称呼不能超过 40 个字"_s);
    }
    // Spares a costly hash for an address already known to be taken. It does not reserve the
    // address, so `create` decides again in the callback.
    if (m_accounts.findByEmail(email))
        throw ApiError::conflict(u"该邮箱已注册"_s);
    m_passwords.admitRegistration(request.remoteAddress, m_clock());

    const PendingReply reply = request.later();
    // Shared by the two lambdas: the worker fills it, and the callback reads it only after the
    // work has returned, so no lock is needed.
    auto hash = std::make_shared<QString>();
    const bool queued = m_passwords.pool.submit([hash, password, &hasher = m_passwords.hasher] { *hash = hasher.hash(password); },
                                                [this, reply, hash, email, displayName](bool ok) {
                                                    reply.finish([&] {
                                                        // `ok` is false when hashing threw; `*hash` is then
                                                        // still empty and must not reach `create`.
                                                        if (!ok)
                                                            throw std::runtime_error("password hashing failed");
                                                        const QDateTime now = m_clock();
                                                        AccountStore::CreateError error = AccountStore::CreateError::None;
                                                        // The address may have been registered while the
                                                        // hash was being computed. The user name passed is
                                                        // empty, so a refusal is reported as a taken e-mail
                                                        // without looking at `error`.
                                                        const std::optional<Account> account
                                                            = m_accounts.create(email, QString(), displayName, *hash, now, &error);
                                                        if (!account)
                                                            throw ApiError::conflict(u"该邮箱已注册"_s);
                                                        const TokenPair pair = m_tokens.startSession(account->id, now);
                                                        return HttpReply{201, {{u"data"_s, sessionJson(pair, account->id)}}, {}};
                                                    });
                                                });
    if (!queued)
        throw ApiError::busy();
    // Counted once the job is queued, so a "busy" answer costs the address nothing, while requests
    // still being hashed already count.
    m_passwords.registrations.record(request.remoteAddress.toString(), m_clock());
    // No reply yet: the callback above finishes the pending one.
    return std::nullopt;
}

std::optional<HttpReply> AuthApi::login(const HttpRequest &request)
{
    const QJsonObject body = JsonRequest::object(request.body);
    // Only the name is trimmed; spaces in a password are part of it.
    const QString identifier = JsonRequest::requiredString(body, u"login"_s).trimmed();
    const QString password = JsonRequest::requiredString(body, u"password"_s);
    if (identifier.isEmpty())
        throw ApiError::badRequest(u"请输入用户名或邮箱"_s);

    const QDateTime now = m_clock();
    const std::optional<Account> account = m_accounts.findByLogin(identifier);
    // 0 tells the throttle that no account matched, and it then counts by the typed name instead.
    const qint64 accountId = account ? account->id : 0;
    const QHostAddress source = request.remoteAddress;
    LoginThrottle &throttle = m_passwords.loginThrottle;
    // Checked before queueing, so a blocked attempt takes no worker time.
    if (throttle.isBlocked(identifier, accountId, source, now))
        throw ApiError::tooMany(tooManyAttempts);

    // A name without an account costs a verification all the same, so the
    // answer's timing does not tell which names exist.
    const PendingReply reply = request.later();
    // Stays false unless `verify` accepts the password, so an unknown name ends in the same 401 as
    // a wrong password.
    auto valid = std::make_shared<bool>(false);
    const QString storedHash = account ? account->passwordHash : QString();
    const bool queued = m_passwords.pool.submit(
        [valid, password, storedHash, &hasher = m_passwords.hasher] {
            if (storedHash.isEmpty())
                hasher.burnVerification(password);
            else
                *valid = hasher.verify(password, storedHash);
        },
        [this, reply, valid, identifier, accountId, source](bool ok) {
            reply.finish([&] {
                if (!ok)
                    throw std::runtime_error("password verification failed");
                if (!*valid)
                    throw ApiError::unauthorized(wrongCredentials);
                // Runs after the `recordFailure` below, because the pool posts this callback
                // through the event loop. The three values must be the same in both calls, so that
                // the key cleared is the one that was counted.
                m_passwords.loginThrottle.recordSuccess(identifier, accountId, source);
                // Reads the clock again, so that the token lifetimes start after the verification
                // and not before the wait in the queue.
                const TokenPair pair = m_tokens.startSession(accountId, m_clock());
                return HttpReply{200, {{u"data"_s, sessionJson(pair, accountId)}}, {}};
            });
        });
    // Leaves before the attempt is counted: a full queue says nothing about the password.
    if (!queued)
        throw ApiError::busy();
    // Counted as a failure until it proves right: attempts made side by side
    // must not all pass the check above before any of them is counted.
    throttle.recordFailure(identifier, accountId, source, now);
    return std::nullopt;
}

HttpReply AuthApi::refresh(const HttpRequest &request)
{
    const QJsonObject body = JsonRequest::object(request.body);
    const QString token = JsonRequest::requiredString(body, u"refresh_token"_s);
    TokenStore::RefreshError error = TokenStore::RefreshError::None;
    qint64 revokedSession = 0;
    // `revokedSession` becomes non-zero only when a spent token was replayed and its session was
    // revoked by this call.
    const std::optional<TokenPair> pair = m_tokens.refresh(token, m_clock(), &error, &revokedSession);
    if (!pair) {
        // A revoked session is ended everywhere, as on sign-out: its open
        // streams would otherwise go on receiving the account's messages.
        if (revokedSession)
            m_events.closeSession(revokedSession);
        throw ApiError::unauthorized(sessionExpired);
    }
    // The account comes from the stored session, as the request carries nothing but the refresh
    // token.
    return {200, {{u"data"_s, sessionJson(*pair, pair->accountId)}}};
}

// Asks for the refresh token alone, so a client whose access token has expired can still sign out.
HttpReply AuthApi::logout(const HttpRequest &request)
{
    const QJsonObject body = JsonRequest::object(request.body);
    const QString token = JsonRequest::requiredString(body, u"refresh_token"_s);
    // Signing out always succeeds from the caller's point of view; an unknown
    // token simply has nothing left to revoke.
    if (const qint64 sessionId = m_tokens.revokeByRefreshToken(token, m_clock()))
        m_events.closeSession(sessionId);
    return {200, {{u"data"_s, QJsonObject{}}}};
}

HttpReply AuthApi::me(const HttpRequest &request)
{
    const Authenticated session = requireSession(request, m_tokens, m_clock());
    const std::optional<Account> account = m_accounts.findById(session.accountId);
    // The token can be valid while the account is not found; the client is then told to sign in
    // again.
    if (!account)
        throw ApiError::unauthorized(sessionExpired);
    return {200, {{u"data"_s, account->toProfileJson()}}};
}
