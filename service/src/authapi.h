#pragma once

#include "clock.h"
#include "httpserver.h"
#include "tokenstore.h"

class AccountStore;
class EventHub;
class LoginThrottle;
class PasswordHasher;

// The session of an authenticated request, or ApiError 401.
[[nodiscard]] Authenticated requireSession(const HttpRequest &request, const TokenStore &tokens, const QDateTime &now);

// Registration, sign-in, token refresh, sign-out and the profile.
class AuthApi
{
public:
    AuthApi(AccountStore &accounts, TokenStore &tokens, const PasswordHasher &hasher, LoginThrottle &throttle, EventHub &events, Clock clock);

    void registerRoutes(HttpServer &server);

    // Shared with the quick-account call, which creates accounts too.
    static QString validatedEmail(const QString &text);
    static void checkNewPassword(const QString &password);

private:
    HttpReply registerAccount(const HttpRequest &request);
    HttpReply login(const HttpRequest &request);
    HttpReply refresh(const HttpRequest &request);
    HttpReply logout(const HttpRequest &request);
    HttpReply me(const HttpRequest &request);

    [[nodiscard]] QJsonObject sessionJson(const TokenPair &pair, qint64 accountId) const;

    AccountStore &m_accounts;
    TokenStore &m_tokens;
    const PasswordHasher &m_hasher;
    LoginThrottle &m_throttle;
    EventHub &m_events;
    Clock m_clock;
};
