/*
 * Lets an application learn which account a person holds, using an authorization code with PKCE.
 * authorize takes a signed-in session and quickAccount a username and password, creating the
 * account if the name is new; both check the application through approvalRequest and answer with a
 * redirect from redirectWithCode. The application then trades that code and its verifier at token
 * for the account number. The code store links the two halves, so token must present the same
 * application and redirect address the code was issued for.
 */
#include "oauthapi.h"

#include "accountstore.h"
#include "applicationstore.h"
#include "authapi.h"
#include "authorizationcodes.h"
#include "jsonrequest.h"
#include "loginthrottle.h"
#include "passwordhasher.h"
#include "redirecturi.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace
{

// Exchange failures share status 400 and this code, and differ in the message. An unknown client
// is answered apart, with 401 and invalid_client.
ApiError invalidGrant(const QString &message)
{
    return {400, u"invalid_grant"_s, message};
}

// The token call is made by applications, which often send a form as OAuth
// asks; the JSON form that the rest of the service speaks works too.
QJsonObject tokenRequestBody(const HttpRequest &request)
{
    // Lower-cased and compared by its start, so "; charset=utf-8" after the type does no harm. Any
    // other type, or none, is read as JSON.
    const QByteArray contentType = request.raw.value("content-type").toLower();
    if (!contentType.startsWith("application/x-www-form-urlencoded"))
        return JsonRequest::object(request.raw.body());
    QJsonObject object;
    const QString text = QString::fromUtf8(request.raw.body());
    for (const QString &pair : text.split(u'&', Qt::SkipEmptyParts)) {
        auto decode = [](QString part) {
            // Plus signs become blanks before percent-decoding, so an encoded plus survives:
            // "a+b%2Bc" gives "a b+c".
            part.replace(u'+', u' ');
            return QUrl::fromPercentEncoding(part.toUtf8());
        };
        // The split is at the first equals sign, so "code=ab==" keeps the value "ab==". A pair
        // without one gets an empty value, and a repeated key keeps its last value.
        object.insert(decode(pair.section(u'=', 0, 0)), decode(pair.section(u'=', 1)));
    }
    return object;
}

} // namespace

OAuthApi::OAuthApi(ApplicationStore &applications, AccountStore &accounts, TokenStore &tokens, AuthorizationCodes &codes, const PasswordHasher &hasher,
                   LoginThrottle &throttle, Clock clock)
    : m_applications(applications)
    , m_accounts(accounts)
    , m_tokens(tokens)
    , m_codes(codes)
    , m_hasher(hasher)
    , m_throttle(throttle)
    , m_clock(std::move(clock))
{
}

void OAuthApi::registerRoutes(HttpServer &server)
{
    using Method = QHttpServerRequest::Method;
    server.route(Method::Get, u"/oauth/v1/applications/{}"_s, [this](const HttpRequest &r) { return lookup(r); });
    server.route(Method::Post, u"/api/v1/oauth/authorize"_s, [this](const HttpRequest &r) { return authorize(r); });
    server.route(Method::Post, u"/oauth/v1/quick-account"_s, [this](const HttpRequest &r) { return quickAccount(r); });
    server.route(Method::Post, u"/oauth/v1/token"_s, [this](const HttpRequest &r) { return token(r); });
}

// Shared by lookup and approvalRequest. token does its own lookup, because it answers an unknown
// client with an OAuth error code instead of 404.
Application OAuthApi::registeredApplication(const QString &clientId, const QString &redirectUri) const
{
    const std::optional<Application> application = m_applications.findByClientId(clientId);
    if (!application)
        throw ApiError::notFound(u"应用不存在或已停用"_s);
    if (!application->allowsRedirect(redirectUri))
        throw ApiError::badRequest(u"回调地址未在该应用中登记"_s);
    return *application;
}

// Fills `application`, which must not be null, and returns the remaining values. The field checks
// need no lookup and run before the application is fetched.
OAuthApi::ApprovalRequest OAuthApi::approvalRequest(const QJsonObject &body, Application *application) const
{
    const QString clientId = JsonRequest::requiredString(body, u"client_id"_s);
    const QString redirectUri = JsonRequest::requiredString(body, u"redirect_uri"_s);
    ApprovalRequest approval;
    approval.state = JsonRequest::requiredString(body, u"state"_s);
    approval.codeChallenge = JsonRequest::requiredString(body, u"code_challenge"_s);
    const QString method = JsonRequest::requiredString(body, u"code_challenge_method"_s);
    if (approval.state.isEmpty())
        throw ApiError::badRequest(u"缺少字段：state"_s);
    if (approval.state.size() > 512)
        throw ApiError::badRequest(u"state 过长"_s);
    // "plain" is refused too, because it would put the verifier itself in the request.
    if (method != u"S256"_s)
        throw ApiError::badRequest(u"仅支持 S256 方式的 code_challenge"_s);
    if (!AuthorizationCodes::isWellFormedChallenge(approval.codeChallenge))
        throw ApiError::badRequest(u"code_challenge 格式无效"_s);
    *application = registeredApplication(clientId, redirectUri);
    // Dereferencing needs an address that can be normalised, so this comes after the check against
    // the registered ones. The code is bound to the normalised form, and token normalises its own
    // address before comparing.
    approval.redirectUri = *RedirectUri::normalise(redirectUri);
    return approval;
}

// The code is tied to application, account, redirect address and challenge. The state is not
// stored with it; it goes back in the address for the application to compare.
QString OAuthApi::redirectWithCode(const ApprovalRequest &approval, const Application &application, qint64 accountId)
{
    const QString code = m_codes.issue(application.id, accountId, approval.redirectUri, approval.codeChallenge, m_clock());
    return RedirectUri::withParameters(approval.redirectUri, {{u"code"_s, code}, {u"state"_s, approval.state}});
}

// Needs no session, so the answer is limited to the application's public fields, and the redirect
// address must be registered before even those are given.
HttpReply OAuthApi::lookup(const HttpRequest &request)
{
    const std::optional<QString> redirectUri = request.queryValue(u"redirect_uri"_s);
    if (!redirectUri || redirectUri->isEmpty())
        throw ApiError::badRequest(u"缺少参数：redirect_uri"_s);
    const Application application = registeredApplication(request.pathArguments.value(0), *redirectUri);
    return {200, {{u"data"_s, application.toPublicJson()}}};
}

HttpReply OAuthApi::authorize(const HttpRequest &request)
{
    const Authenticated session = requireSession(request, m_tokens, m_clock());
    const QJsonObject body = JsonRequest::object(request.raw.body());
    Application application;
    const ApprovalRequest approval = approvalRequest(body, &application);
    // The account comes from the session and not from the body, so a person can approve only for
    // themselves.
    const QString redirectTo = redirectWithCode(approval, application, session.accountId);
    return {200, {{u"data"_s, QJsonObject{{u"redirect_to"_s, redirectTo}}}}};
}

HttpReply OAuthApi::quickAccount(const HttpRequest &request)
{
    // One letter or digit and then 2 to 31 more characters: "a.b" fits, while "ab" is too short
    // and ".ab" starts wrongly.
    static const QRegularExpression usernamePattern(u"^[A-Za-z0-9][A-Za-z0-9._-]{2,31}$"_s);

    const QJsonObject body = JsonRequest::object(request.raw.body());
    Application application;
    // Checked before the credentials, so a bad application or redirect address neither counts as a
    // failed sign-in nor leaves a new account behind.
    const ApprovalRequest approval = approvalRequest(body, &application);
    const QString username = JsonRequest::requiredString(body, u"username"_s);
    if (!usernamePattern.match(username).hasMatch())
        throw ApiError::badRequest(u"用户名格式无效"_s);
    QString email;
    // A blank email counts as none given; only a real one is validated.
    if (const std::optional<QString> given = JsonRequest::optionalString(body, u"email"_s); given && !given->trimmed().isEmpty()) {
        email = AuthApi::validatedEmail(*given);
    }
    const QString password = JsonRequest::requiredString(body, u"password"_s);

    const QDateTime now = m_clock();
    // Asked before the password is verified, so while blocked even the right password is refused
    // and no hashing is done.
    if (m_throttle.isBlocked(username, request.raw.remoteAddress(), now))
        throw ApiError::tooMany(u"尝试次数过多，请稍后再试"_s);

    std::optional<Account> account = m_accounts.findByUsername(username);
    // Taken now, because `account` is also filled when a new one is created below.
    const bool created = !account;
    if (account) {
        if (!m_hasher.verify(password, account->passwordHash)) {
            m_throttle.recordFailure(username, request.raw.remoteAddress(), now);
            throw ApiError::unauthorized(u"用户名或密码错误"_s);
        }
        m_throttle.recordSuccess(username, request.raw.remoteAddress());
    } else {
        // The rules for new passwords apply only when creating, so an existing account is judged
        // by its stored hash alone.
        AuthApi::checkNewPassword(password);
        AccountStore::CreateError error = AccountStore::CreateError::None;
        account = m_accounts.create(email, username, username, m_hasher.hash(password), now, &error);
        // Finding no such username does not guarantee success: the email may belong to another
        // account, or the name may have been taken since the lookup.
        if (!account) {
            throw ApiError::conflict(error == AccountStore::CreateError::EmailTaken ? u"该邮箱已被其他账号使用"_s : u"该用户名已被使用"_s);
        }
    }

    const QString redirectTo = redirectWithCode(approval, application, account->id);
    return {200,
            {{u"data"_s,
              QJsonObject{
                  {u"redirect_to"_s, redirectTo},
                  {u"account"_s, account->accountNumber},
                  {u"username"_s, account->username},
                  {u"created"_s, created},
              }}}};
}

HttpReply OAuthApi::token(const HttpRequest &request)
{
    const QJsonObject body = tokenRequestBody(request);
    // A missing grant_type is accepted as authorization_code; a different one is refused before
    // the other fields are read.
    if (const std::optional<QString> grantType = JsonRequest::optionalString(body, u"grant_type"_s); grantType && *grantType != u"authorization_code"_s) {
        throw ApiError{400, u"unsupported_grant_type"_s, u"仅支持 authorization_code"_s};
    }
    const QString clientId = JsonRequest::requiredString(body, u"client_id"_s);
    const QString code = JsonRequest::requiredString(body, u"code"_s);
    const QString verifier = JsonRequest::requiredString(body, u"code_verifier"_s);
    const QString redirectUri = JsonRequest::requiredString(body, u"redirect_uri"_s);

    const std::optional<Application> application = m_applications.findByClientId(clientId);
    if (!application)
        throw ApiError{401, u"invalid_client"_s, u"应用不存在或已停用"_s};
    // An address that cannot be normalised is not refused here; it goes on to the exchange as an
    // empty text.
    const QString normalisedRedirect = RedirectUri::normalise(redirectUri).value_or(QString());

    AuthorizationCodes::ExchangeError error = AuthorizationCodes::ExchangeError::None;
    const std::optional<qint64> accountId = m_codes.exchange(application->id, code, verifier, normalisedRedirect, m_clock(), &error);
    if (!accountId) {
        switch (error) {
        case AuthorizationCodes::ExchangeError::WrongRedirect:
            throw invalidGrant(u"redirect_uri 与授权时不一致"_s);
        case AuthorizationCodes::ExchangeError::WrongVerifier:
            throw invalidGrant(u"code_verifier 校验失败"_s);
        // Other causes share one message, so the caller is not told which of them applied.
        default:
            throw invalidGrant(u"授权码无效或已过期"_s);
        }
    }
    // The code names an account by id, which may no longer be found by the time of the exchange;
    // that is answered like an invalid code.
    const std::optional<Account> account = m_accounts.findById(*accountId);
    if (!account)
        throw invalidGrant(u"授权码无效或已过期"_s);
    // The account number is the whole result; no access token is issued here.
    return {200, {{u"data"_s, QJsonObject{{u"account"_s, account->accountNumber}}}}};
}
