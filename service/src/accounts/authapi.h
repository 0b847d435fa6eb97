#pragma once

#include "accounts/tokenstore.h"
#include "common/clock.h"
#include "http/httpserver.h"

class AccountStore;
class EventHub;
class HashingPool;
class LoginThrottle;
class PasswordHasher;
class RateWindow;

// The session of an authenticated request, or ApiError 401.
[[nodiscard]] Authenticated requireSession(const HttpRequest &request, const TokenStore &tokens, const QDateTime &now);

// What the calls that hash passwords share: the hasher, the worker pool it
// runs on, and the limits on guessing and on creating accounts.
struct PasswordServices {
    const PasswordHasher &hasher;
    HashingPool &pool;
    LoginThrottle &loginThrottle;
    RateWindow &registrations; // per address

    // ApiError 429 when the address has created too many accounts lately.
    void admitRegistration(const QHostAddress &source, const QDateTime &now);
};

// Registration, sign-in, token refresh, sign-out and the profile.
// Registration and sign-in answer later, once the password work is done.
class AuthApi
{
public:
    AuthApi(AccountStore &accounts, TokenStore &tokens, PasswordServices passwords, EventHub &events, Clock clock);

    void registerRoutes(HttpServer &server);

    // Shared with the quick-account call, which creates accounts too.
    static QString validatedEmail(const QString &text);
    static void checkNewPassword(const QString &password);

private:
    std::optional<HttpReply> registerAccount(const HttpRequest &request);
    std::optional<HttpReply> login(const HttpRequest &request);
    HttpReply refresh(const HttpRequest &request);
    HttpReply logout(const HttpRequest &request);
    HttpReply me(const HttpRequest &request);

    [[nodiscard]] QJsonObject sessionJson(const TokenPair &pair, qint64 accountId) const;

    AccountStore &m_accounts;
    TokenStore &m_tokens;
    PasswordServices m_passwords;
    EventHub &m_events;
    Clock m_clock;
};
