#pragma once

#include "wire/formencoding.h"
#include "wire/jsonmembers.h"

#include <QObject>
#include <QUrl>
#include <optional>

// An external application's request to learn the person's account number, as
// carried by a mingjiujiu://authorize link (OAuth 2.0 authorization code with
// PKCE), or its "quick_create" variant that verifies or creates an account.
class AuthorizationRequest
{
    Q_GADGET
    Q_PROPERTY(QString clientId READ clientId CONSTANT)
    Q_PROPERTY(QString redirectUri READ redirectUriText CONSTANT)
    Q_PROPERTY(QString state READ state CONSTANT)
    Q_PROPERTY(QString mode READ mode CONSTANT)
    Q_PROPERTY(QString username READ usernameText CONSTANT)
    Q_PROPERTY(QString email READ emailText CONSTANT)
    Q_PROPERTY(bool isQuickCreate READ isQuickCreate CONSTANT)

public:
    AuthorizationRequest() = default;

    // The request a link carries, or nothing when the link is not a valid request.
    [[nodiscard]] static std::optional<AuthorizationRequest> tryParse(const QUrl &link);

    [[nodiscard]] const QString &clientId() const { return m_clientId; }
    [[nodiscard]] const QUrl &redirectUri() const { return m_redirectUri; }
    // The normalised text of the redirect URI, as every request body sends it.
    [[nodiscard]] QString redirectUriText() const;
    [[nodiscard]] const QString &state() const { return m_state; }
    [[nodiscard]] const QString &codeChallenge() const { return m_codeChallenge; }
    [[nodiscard]] QString codeChallengeMethod() const;
    [[nodiscard]] const QString &mode() const { return m_mode; }
    [[nodiscard]] const std::optional<QString> &username() const { return m_username; }
    [[nodiscard]] const std::optional<QString> &email() const { return m_email; }
    [[nodiscard]] bool isQuickCreate() const;

    // The body of the authorization call.
    [[nodiscard]] JsonMembers toJson() const;
    // The body of the quick-account call: toJson() plus the user name, the e-mail when known, the password.
    [[nodiscard]] JsonMembers toQuickAccountJson(const QString &password) const;
    // Where to send the person when they refuse: the redirect URI with error=access_denied and the state.
    [[nodiscard]] QUrl errorCallback() const;
    // The redirect URI with `parameters` and the state merged into its query.
    [[nodiscard]] QUrl callback(const FormParameters &parameters) const;

    bool operator==(const AuthorizationRequest &) const = default;

private:
    [[nodiscard]] QString usernameText() const { return m_username.value_or(QString()); }
    [[nodiscard]] QString emailText() const { return m_email.value_or(QString()); }

    QString m_clientId;
    QUrl m_redirectUri;
    QString m_state;
    QString m_codeChallenge;
    QString m_mode;
    std::optional<QString> m_username;
    std::optional<QString> m_email;
};
