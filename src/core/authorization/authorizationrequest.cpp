/*
 * Parses an authorization link into a request and builds from it the JSON bodies and the callback
 * URLs. tryParse is the gate: it reads the parameters first, checks them together, and returns a
 * request only when all checks pass, so the builders do not check again. A default-constructed
 * request has not been through it.
 */
#include "authorization/authorizationrequest.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace
{
const QString authorizeMode = u"authorize"_s;
const QString quickCreateMode = u"quick_create"_s;
const QString s256 = u"S256"_s;

// The first match wins when a name is repeated. A parameter present without text gives an empty
// string, not nothing.
std::optional<QString> lookup(const FormParameters &parameters, const QString &key)
{
    for (const auto &[name, value] : parameters) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

// One letter or digit, then 2 to 31 more characters: 3 to 32 in all, ASCII only.
bool isUsername(const QString &text)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9][A-Za-z0-9._-]{2,31}$"_s);
    return pattern.match(text).hasMatch();
}
}

std::optional<AuthorizationRequest> AuthorizationRequest::tryParse(const QUrl &link)
{
    // QUrl lower-cases the scheme and host when it parses, so the spelling of the link's case does
    // not matter here.
    if (link.scheme() != u"mingjiujiu"_s || link.host() != u"authorize"_s) {
        return std::nullopt;
    }
    // Taken still encoded, so that an escaped "&" or "=" inside a value, as in a nested redirect
    // URI, is not mistaken for a separator.
    const FormParameters parameters = parseFormQuery(link.query(QUrl::FullyEncoded).toUtf8());

    AuthorizationRequest request;
    request.m_clientId = lookup(parameters, u"client_id"_s).value_or(QString());
    request.m_state = lookup(parameters, u"state"_s).value_or(QString());
    request.m_codeChallenge = lookup(parameters, u"code_challenge"_s).value_or(QString());
    request.m_mode = lookup(parameters, u"mode"_s).value_or(authorizeMode);
    // No default here, unlike the mode: a link that leaves the method out fails the S256 check
    // below.
    const QString method = lookup(parameters, u"code_challenge_method"_s).value_or(QString());
    // Strict parsing makes a malformed address invalid instead of repairing it, so the check below
    // refuses it.
    request.m_redirectUri = QUrl(lookup(parameters, u"redirect_uri"_s).value_or(QString()), QUrl::StrictMode);
    if (const auto username = lookup(parameters, u"username"_s)) {
        request.m_username = username->trimmed();
    }
    if (const auto email = lookup(parameters, u"email"_s)) {
        request.m_email = email->trimmed();
    }

    // The user name is checked for quick_create only; in the other mode it is kept as given. The
    // e-mail is optional, but text without "@" refuses the whole link.
    if (request.m_clientId.isEmpty() || !request.m_redirectUri.isValid() || request.m_redirectUri.scheme().isEmpty() || request.m_state.isEmpty()
        || request.m_codeChallenge.isEmpty() || method != s256 || (request.m_mode != authorizeMode && request.m_mode != quickCreateMode)
        || (request.isQuickCreate() && !isUsername(request.m_username.value_or(QString())))
        || (request.m_email && !request.m_email->isEmpty() && !request.m_email->contains(u'@'))) {
        return std::nullopt;
    }
    // "email=" or a blank one counts as not given, so the quick-account body leaves the member
    // out.
    if (request.m_email && request.m_email->isEmpty()) {
        request.m_email.reset();
    }
    return request;
}

QString AuthorizationRequest::redirectUriText() const
{
    return m_redirectUri.toString(QUrl::FullyEncoded);
}

QString AuthorizationRequest::codeChallengeMethod() const
{
    // tryParse accepts no other method, so there is no field for it.
    return s256;
}

bool AuthorizationRequest::isQuickCreate() const
{
    return m_mode == quickCreateMode;
}

JsonMembers AuthorizationRequest::toJson() const
{
    return {
        {u"client_id"_s, m_clientId},           {u"redirect_uri"_s, redirectUriText()}, {u"state"_s, m_state},
        {u"code_challenge"_s, m_codeChallenge}, {u"code_challenge_method"_s, s256},
    };
}

JsonMembers AuthorizationRequest::toQuickAccountJson(const QString &password) const
{
    JsonMembers body = toJson();
    body.append(u"username"_s, m_username.value_or(QString()));
    if (m_email) {
        body.append(u"email"_s, *m_email);
    }
    body.append(u"password"_s, password);
    return body;
}

QUrl AuthorizationRequest::errorCallback() const
{
    return callback({{u"error"_s, u"access_denied"_s}});
}

QUrl AuthorizationRequest::callback(const FormParameters &parameters) const
{
    // Starts from the redirect URI's own query, so that the application's parameters there are
    // part of the result.
    FormParameters query = parseFormQuery(m_redirectUri.query(QUrl::FullyEncoded).toUtf8());
    for (const auto &[key, value] : parameters) {
        setFormParameter(query, key, value);
    }
    setFormParameter(query, u"state"_s, m_state);
    QUrl result = m_redirectUri;
    result.setQuery(QString::fromLatin1(writeFormQuery(query)), QUrl::StrictMode);
    return result;
}
