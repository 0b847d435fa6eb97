#pragma once

#include "accounts/authapi.h"
#include "common/clock.h"
#include "http/httpserver.h"

class AccountStore;
class ApplicationStore;
class AuthorizationCodes;
class TokenStore;
struct Application;

// The authorization flow for external applications: the public lookup a
// consent screen shows, approval by a signed-in person, the quick account
// that verifies or creates an account by user name, and the exchange of the
// one-time code (with its PKCE verifier) for the account number.
class OAuthApi
{
public:
    OAuthApi(ApplicationStore &applications, AccountStore &accounts, TokenStore &tokens, AuthorizationCodes &codes, PasswordServices passwords, Clock clock);

    void registerRoutes(HttpServer &server);

private:
    // The request members both approval calls share, checked.
    struct ApprovalRequest {
        QString redirectUri; // normalised
        QString state;
        QString codeChallenge;
    };

    HttpReply lookup(const HttpRequest &request);
    HttpReply authorize(const HttpRequest &request);
    std::optional<HttpReply> quickAccount(const HttpRequest &request);
    HttpReply token(const HttpRequest &request);

    // The application, when the client id is known and the redirect URI is
    // one of its own; ApiError otherwise.
    [[nodiscard]] Application registeredApplication(const QString &clientId, const QString &redirectUri) const;
    [[nodiscard]] ApprovalRequest approvalRequest(const QJsonObject &body, Application *application) const;
    [[nodiscard]] QString redirectWithCode(const ApprovalRequest &approval, const Application &application, qint64 accountId);

    ApplicationStore &m_applications;
    AccountStore &m_accounts;
    TokenStore &m_tokens;
    AuthorizationCodes &m_codes;
    PasswordServices m_passwords;
    Clock m_clock;
};
