/*
 * Serves the HTTP side of the authorization flow. Both approval calls, authorize() for a session
 * and quickAccount() for a user name and password, check the shared fields with approvalRequest()
 * and end in redirectWithCode(), which has a code issued and puts it into the redirect URI.
 * token() later trades that code and its verifier for the account number. Refusals are thrown as
 * ApiError. quickAccount() alone answers later, because its password work runs on a worker pool,
 * so what its callbacks need is copied into them.
 */
#include "authorization/oauthapi.h"

#include "accounts/accountstore.h"
#include "accounts/authapi.h"
#include "accounts/hashingpool.h"
#include "accounts/loginthrottle.h"
#include "accounts/passwordhasher.h"
#include "authorization/applicationstore.h"
#include "authorization/authorizationcodes.h"
#include "authorization/redirecturi.h"
#include "http/jsonrequest.h"
#include "http/ratewindow.h"
#include "http/textrules.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{

// Builds the 400 reply that token() throws when a code cannot be exchanged; the code string is the
// one OAuth defines for this case.
ApiError invalidGrant(const QString &message)
{
    return {400, u"invalid_grant"_s, message};
}

// The token call is made by applications, which often send a form as OAuth
// asks; the JSON form that the rest of the service speaks works too.
QJsonObject tokenRequestBody(const HttpRequest &request)
{
    const QByteArray contentType = request.header("content-type").toLower();
    // A prefix test, so a content type followed by parameters such as a charset still counts as a
    // form.
    if (!contentType.startsWith("application/x-www-form-urlencoded"))
        return JsonRequest::object(request.body);
    QJsonObject object;
    for (const QByteArray &pair : request.body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Plus signs turn into spaces before percent-decoding, so an encoded plus survives:
        // "a+b%2Bc" becomes "a b+c". The text check comes after decoding, so it also sees
        // characters that arrived percent-encoded.
        auto decode = [](QByteArray part) {
            part.replace('+', ' ');
            const std::optional<QString> text = TextRules::strictUtf8(QByteArray::fromPercentEncoding(part));
            if (!text || !TextRules::isClean(*text))
                throw ApiError::badRequest(u"请求内容包含无效字符"_s);
            return *text;
        };
        const qsizetype equals = pair.indexOf('=');
        // The split is at the first equals sign, so "a=b=c" gives key "a" and value "b=c". A
        // repeated key keeps its last value, because insert() replaces the earlier one.
        object.insert(decode(pair.left(equals)), decode(equals < 0 ? QByteArray() : pair.mid(equals + 1)));
    }
    return object;
}

} // namespace

OAuthApi::OAuthApi(ApplicationStore &applications, AccountStore &accounts, TokenStore &tokens, AuthorizationCodes &codes, PasswordServices passwords,
                   Clock clock)
    : m_applications(applications)
    , m_accounts(accounts)
    , m_tokens(tokens)
    , m_codes(codes)
    , m_passwords(passwords)
    , m_clock(std::move(clock))
{
}

void OAuthApi::registerRoutes(HttpServer &server)
{
    using Method = QHttpServerRequest::Method;
    // The handlers capture `this`, so this object must outlive the server's use of the routes.
    server.route(Method::Get, u"/oauth/v1/applications/{}"_s, [this](const HttpRequest &r) { return lookup(r); });
    server.route(Method::Post, u"/api/v1/oauth/authorize"_s, [this](const HttpRequest &r) { return authorize(r); });
    server.route(Method::Post, u"/oauth/v1/quick-account"_s, [this](const HttpRequest &r) { return quickAccount(r); });
    server.route(Method::Post, u"/oauth/v1/token"_s, [this](const HttpRequest &r) { return token(r); });
}

Application OAuthApi::registeredApplication(const QString &clientId, const QString &redirectUri) const
{
    const std::optional<Application> application = m_applications.findByClientId(clientId);
    if (!application)
        throw ApiError::notFound(u"应用不存在或已停用"_s);
    if (!application->allowsRedirect(redirectUri))
        throw ApiError::badRequest(u"回调地址未在该应用中登记"_s);
    return *application;
}

// Checks the form of the fields before looking up the application, so a malformed request costs no
// database query. `application` must not be null; it is filled only when the checks have passed.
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
    // The size counts UTF-16 units: 512 are accepted, 513 are refused.
    if (approval.state.size() > 512)
        throw ApiError::badRequest(u"state 过长"_s);
    if (method != u"S256"_s)
        throw ApiError::badRequest(u"仅支持 S256 方式的 code_challenge"_s);
    if (!AuthorizationCodes::isWellFormedChallenge(approval.codeChallenge))
        throw ApiError::badRequest(u"code_challenge 格式无效"_s);
    *application = registeredApplication(clientId, redirectUri);
    // Dereferencing the result relies on registeredApplication() having accepted this URI just
    // before, so the two lines must keep their order.
    approval.redirectUri = *RedirectUri::normalise(redirectUri);
    return approval;
}

QString OAuthApi::redirectWithCode(const ApprovalRequest &approval, const Application &application, qint64 accountId)
{
    // The code is bound to the normalised URI, the same form that token() passes to exchange(), so
    // spellings that normalise alike still match. The lifetime starts here, from a fresh clock
    // reading.
    const QString code = m_codes.issue(application.id, accountId, approval.redirectUri, approval.codeChallenge, m_clock());
    return RedirectUri::withParameters(approval.redirectUri, {{u"code"_s, code}, {u"state"_s, approval.state}});
}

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
    // The session is required before the body is parsed, so a caller without one learns nothing
    // about the fields or the application.
    const Authenticated session = requireSession(request, m_tokens, m_clock());
    const QJsonObject body = JsonRequest::object(request.body);
    Application application;
    const ApprovalRequest approval = approvalRequest(body, &application);
    const QString redirectTo = redirectWithCode(approval, application, session.accountId);
    return {200, {{u"data"_s, QJsonObject{{u"redirect_to"_s, redirectTo}}}}};
}

std::optional<HttpReply> OAuthApi::quickAccount(const HttpRequest &request)
{
    // One leading letter or digit plus 2 to 31 further characters: "ab" is too short, "a.b" is the
    // shortest kind that passes.
    static const QRegularExpression usernamePattern(u"^[A-Za-z0-9][A-Za-z0-9._-]{2,31}$"_s);

    const QJsonObject body = JsonRequest::object(request.body);
    Application application;
    const ApprovalRequest approval = approvalRequest(body, &application);
    const QString username = JsonRequest::requiredString(body, u"username"_s);
    if (!usernamePattern.match(username).hasMatch())
        throw ApiError::badRequest(u"用户名格式无效"_s);
    QString email;
    // A missing or blank email counts as not given. For an existing account a given email is still
    // validated, but it is not stored; only create() below uses it.
    if (const std::optional<QString> given = JsonRequest::optionalString(body, u"email"_s); given && !given->trimmed().isEmpty()) {
        email = AuthApi::validatedEmail(*given);
    }
    const QString password = JsonRequest::requiredString(body, u"password"_s);

    const QDateTime now = m_clock();
    const QHostAddress source = request.remoteAddress;
    const std::optional<Account> existing = m_accounts.findByUsername(username);
    // 0 stands for "no account yet" and selects the branch in the completion callback; it also
    // decides the `created` member of the reply.
    const qint64 accountId = existing ? existing->id : 0;
    if (existing) {
        // Checked before anything is queued, so a blocked user name takes no hashing work.
        if (m_passwords.loginThrottle.isBlocked(username, accountId, source, now))
            throw ApiError::tooMany(u"尝试次数过多，请稍后再试"_s);
    } else {
        AuthApi::checkNewPassword(password);
        m_passwords.admitRegistration(source, now);
    }

    // Verifying the password of the account, or hashing the new one, runs on
    // the worker pool; the rest follows here when it is done.
    const PendingReply reply = request.later();
    // Shared by the two callbacks: the worker writes it, the completion reads it. It stays empty
    // when the password does not match, and holds the new hash or the verified stored hash
    // otherwise.
    auto hashOrValid = std::make_shared<QString>();
    const QString storedHash = existing ? existing->passwordHash : QString();
    const bool queued = m_passwords.pool.submit(
        [hashOrValid, password, storedHash, &hasher = m_passwords.hasher] {
            if (storedHash.isEmpty())
                *hashOrValid = hasher.hash(password);
            else if (hasher.verify(password, storedHash))
                *hashOrValid = storedHash;
        },
        [this, reply, hashOrValid, approval, application, username, email, accountId, source](bool ok) {
            // Errors are thrown inside finish(), since quickAccount() itself has already returned
            // by the time the password work is done and can no longer report them.
            reply.finish([&] {
                if (!ok)
                    throw std::runtime_error("password work failed");
                std::optional<Account> account;
                if (accountId) {
                    if (hashOrValid->isEmpty())
                        throw ApiError::unauthorized(u"用户名或密码错误"_s);
                    m_passwords.loginThrottle.recordSuccess(username, accountId, source);
                    account = m_accounts.findById(accountId);
                } else {
                    AccountStore::CreateError error = AccountStore::CreateError::None;
                    // The user name was free when the request came in, but another request may
                    // have taken it during the hashing. create() therefore has the final word, and
                    // its error picks the conflict message. The user name also serves as the
                    // display name.
                    account = m_accounts.create(email, username, username, *hashOrValid, m_clock(), &error);
                    if (!account)
                        throw ApiError::conflict(error == AccountStore::CreateError::EmailTaken ? u"该邮箱已被其他账号使用"_s : u"该用户名已被使用"_s);
                }
                // Reached without an account when it disappeared between the first lookup and
                // findById(); the answer is the same as for a wrong password.
                if (!account)
                    throw ApiError::unauthorized(u"用户名或密码错误"_s);
                const QString redirectTo = redirectWithCode(approval, application, account->id);
                return HttpReply{200,
                                 {{u"data"_s,
                                   QJsonObject{
                                       {u"redirect_to"_s, redirectTo},
                                       {u"account"_s, account->accountNumber},
                                       {u"username"_s, account->username},
                                       {u"created"_s, !accountId},
                                   }}},
                                 {}};
            });
        });
    // Thrown before the attempt is recorded, so a request the full pool turned away does not count
    // against the user name or the address.
    if (!queued)
        throw ApiError::busy();
    // The attempt is recorded as a failure before its outcome is known, and the callback reports a
    // success later. Recording only after verification would let many parallel guesses pass
    // isBlocked() while the first ones are still being hashed.
    if (existing)
        m_passwords.loginThrottle.recordFailure(username, accountId, source, now);
    else
        m_passwords.registrations.record(source.toString(), now);
    // No reply yet: it goes out through `reply` once the completion callback has run.
    return std::nullopt;
}

HttpReply OAuthApi::token(const HttpRequest &request)
{
    const QJsonObject body = tokenRequestBody(request);
    // A missing grant_type is accepted; only a different value is refused.
    if (const std::optional<QString> grantType = JsonRequest::optionalString(body, u"grant_type"_s); grantType && *grantType != u"authorization_code"_s) {
        throw ApiError{400, u"unsupported_grant_type"_s, u"仅支持 authorization_code"_s};
    }
    const QString clientId = JsonRequest::requiredString(body, u"client_id"_s);
    const QString code = JsonRequest::requiredString(body, u"code"_s);
    const QString verifier = JsonRequest::requiredString(body, u"code_verifier"_s);
    const QString redirectUri = JsonRequest::requiredString(body, u"redirect_uri"_s);

    const std::optional<Application> application = m_applications.findByClientId(clientId);
    // An unknown client is turned away before exchange(), so the code is not spent by this
    // request.
    if (!application)
        throw ApiError{401, u"invalid_client"_s, u"应用不存在或已停用"_s};
    // A URI that cannot be normalised becomes an empty string instead of an early error.
    // exchange() then still spends the code and reports the mismatch.
    const QString normalisedRedirect = RedirectUri::normalise(redirectUri).value_or(QString());

    AuthorizationCodes::ExchangeError error = AuthorizationCodes::ExchangeError::None;
    const std::optional<qint64> accountId = m_codes.exchange(application->id, code, verifier, normalisedRedirect, m_clock(), &error);
    if (!accountId) {
        switch (error) {
        case AuthorizationCodes::ExchangeError::WrongRedirect:
            throw invalidGrant(u"redirect_uri 与授权时不一致"_s);
        case AuthorizationCodes::ExchangeError::WrongVerifier:
            throw invalidGrant(u"code_verifier 校验失败"_s);
        // Unknown, spent, expired and foreign codes share one message, so the caller cannot tell
        // whether a code ever existed.
        default:
            throw invalidGrant(u"授权码无效或已过期"_s);
        }
    }
    const std::optional<Account> account = m_accounts.findById(*accountId);
    // The account may have been removed after the exchange; the code is spent by then, so the
    // application has to start a new authorization.
    if (!account)
        throw invalidGrant(u"授权码无效或已过期"_s);
    return {200, {{u"data"_s, QJsonObject{{u"account"_s, account->accountNumber}}}}};
}
