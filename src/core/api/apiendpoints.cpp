// The service's endpoints, each a thin layer over ApiClient::request.
#include "api/apiclient.h"
#include "api/streamposition.h"
#include "authorization/authorizationrequest.h"
#include "session/session.h"
#include "wire/formencoding.h"
#include "wire/jsonread.h"
#include "wire/serviceformaterror.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace
{
// Takes a required text member and parses it strictly, so malformed percent signs or illegal
// characters are refused, not repaired. Empty text fails too, since an empty QUrl is not valid.
QUrl requireUri(const QJsonObject &data, const QString &key)
{
    const QUrl uri(requireString(data, key), QUrl::StrictMode);
    if (!uri.isValid()) {
        throw ServiceFormatError(u"\"%1\" is not a URI"_s.arg(key));
    }
    return uri;
}

// A path segment made of outside text; escaped so that it stays one segment.
QString pathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The request bodies are built outside the coroutines: GCC 12 miscompiles
// braced lists inside a coroutine body.
JsonMembers credentialsBody(ApiClient::LoginMode mode, const QString &identifier, const QString &password, const std::optional<QString> &displayName)
{
    JsonMembers body;
    // The same identifier travels under a different key for each mode: "email" when registering,
    // "login" when signing in.
    body.append(mode == ApiClient::LoginMode::Register ? u"email"_s : u"login"_s, identifier);
    body.append(u"password"_s, password);
    // Absent means the member is left out altogether; a present but empty name is still sent as
    // "".
    if (displayName) {
        body.append(u"display_name"_s, *displayName);
    }
    return body;
}

QString messageQuery(const MessageQuery &query)
{
    FormParameters parameters{{u"page"_s, QString::number(query.page)}, {u"page_size"_s, QString::number(MessageQuery::pageSize)}};
    if (query.unreadOnly) {
        parameters.append({u"unread_only"_s, u"true"_s});
    }
    // Search and source are trimmed first, so blank input sets no filter: "  disk " is sent as
    // q=disk, and "   " sends no q at all.
    if (const QString q = query.search.trimmed(); !q.isEmpty()) {
        parameters.append({u"q"_s, q});
    }
    if (const QString s = query.source.trimmed(); !s.isEmpty()) {
        parameters.append({u"source"_s, s});
    }
    // Sent untrimmed, unlike the two texts above; only an empty level means no filter.
    if (!query.level.isEmpty()) {
        parameters.append({u"level"_s, query.level});
    }
    return QString::fromLatin1(writeFormQuery(parameters));
}
}

QCoro::Task<QJsonObject> ApiClient::login(LoginMode mode, QString identifier, QString password, std::optional<QString> displayName)
{
    // The client may be destroyed while the request is awaited, so members are touched afterwards
    // only if this guard still holds.
    QPointer<ApiClient> self(this);
    const QString path = mode == LoginMode::Register ? u"/api/v1/auth/register"_s : u"/api/v1/auth/login"_s;
    const QJsonObject payload = co_await request(ServiceCall::post(path, credentialsBody(mode, identifier, password, displayName)).anonymous());
    const QJsonObject data = requireObject(payload, u"data"_s);
    // Both tokens are read before either is saved: an answer lacking one throws here and leaves
    // the stored session as it was.
    const QString accessToken = requireString(data, u"access_token"_s);
    const QString refreshToken = requireString(data, u"refresh_token"_s);
    // With the client gone, the tokens are not stored, yet the caller still receives the data.
    if (self) {
        co_await m_session->save(accessToken, refreshToken);
    }
    co_return data;
}

QCoro::Task<> ApiClient::logout()
{
    QPointer<ApiClient> self(this);
    // Without a refresh token there is nothing to tell the service, and only the local session is
    // cleared.
    if (const std::optional<QString> token = m_session->refreshToken()) {
        try {
            co_await request(ServiceCall::post(u"/api/v1/auth/logout"_s, refreshTokenBody(*token)).anonymous());
        } catch (...) {
            // Signing out must work without the service; the local session goes regardless.
        }
    }
    // Reached after success and failure alike. The guard matters because the catch above also
    // swallows the failure of a client destroyed during the call.
    if (self) {
        co_await m_session->clear();
    }
}

QCoro::Task<Profile> ApiClient::me()
{
    const QJsonObject payload = co_await request(ServiceCall::get(u"/api/v1/me"_s));
    co_return Profile::fromJson(requireObject(payload, u"data"_s));
}

QCoro::Task<MessagePage> ApiClient::messages(MessageQuery query)
{
    const QJsonObject payload = co_await request(ServiceCall::get(u"/api/v1/messages?"_s + messageQuery(query)));
    MessagePage result;
    for (const QJsonValue &item : requireArray(payload, u"data"_s)) {
        // One malformed entry fails the whole page; no partial list is returned.
        if (!item.isObject()) {
            throw ServiceFormatError(u"A message is not an object"_s);
        }
        result.items.append(Message(item.toObject()));
    }
    // An absent or null "meta" is accepted and becomes an empty object below, so the page asked
    // for and zero totals serve as fallbacks. Any other non-object is a format error.
    const QJsonValue metaValue = payload.value(u"meta"_s);
    if (!metaValue.isUndefined() && !metaValue.isNull() && !metaValue.isObject()) {
        throw ServiceFormatError(u"\"meta\" is not an object"_s);
    }
    const QJsonObject meta = metaValue.toObject();
    result.page = optionalInt(meta, u"page"_s, query.page);
    result.total = optionalInt(meta, u"total"_s, 0);
    result.allTotal = optionalInt(meta, u"all_total"_s, 0);
    result.unreadTotal = optionalInt(meta, u"unread_total"_s, 0);
    // Written as text like the stream's ids; a number is taken too.
    const QJsonValue position = meta.value(u"event_id"_s);
    // A number is turned into its decimal text first, 42 into "42", so both forms go through the
    // same parser. toInteger() keeps large ids exact where a double would round them. A missing id
    // reaches the parser as "".
    result.eventPosition = position.isDouble() ? StreamPosition::parseId(QString::number(position.toInteger())) : StreamPosition::parseId(position.toString());
    co_return result;
}

QCoro::Task<> ApiClient::markRead(QString id)
{
    co_await request(ServiceCall::post(u"/api/v1/messages/%1/read"_s.arg(pathSegment(id))));
}

QCoro::Task<> ApiClient::deleteMessage(QString id)
{
    co_await request(ServiceCall::remove(u"/api/v1/messages/"_s + pathSegment(id)));
}

QCoro::Task<ApplicationDescription> ApiClient::authorizationApplication(const AuthorizationRequest &authorization)
{
    // Slashes in the client id are left unescaped, unlike in pathSegment(), so an id "a/b" spans
    // two path segments.
    const QString clientPath = QString::fromLatin1(QUrl::toPercentEncoding(authorization.clientId(), "/"));
    FormParameters parameters;
    parameters.append({u"redirect_uri"_s, authorization.redirectUriText()});
    const QString query = QString::fromLatin1(writeFormQuery(parameters));
    // Both values go into one arg() call, which substitutes in a single pass. Chained calls would
    // search the inserted text again and could take an escape such as "%20" in the client path for
    // a placeholder.
    const QJsonObject payload = co_await request(ServiceCall::get(u"/oauth/v1/applications/%1?%2"_s.arg(clientPath, query)).anonymous());
    co_return ApplicationDescription::fromJson(requireObject(payload, u"data"_s));
}

QCoro::Task<QUrl> ApiClient::authorizeApplication(const AuthorizationRequest &authorization)
{
    const QJsonObject payload = co_await request(ServiceCall::post(u"/api/v1/oauth/authorize"_s, authorization.toJson()));
    // The address to go to next comes from the answer's "redirect_to"; a missing or malformed one
    // throws.
    co_return requireUri(requireObject(payload, u"data"_s), u"redirect_to"_s);
}

QCoro::Task<QuickAccountResult> ApiClient::quickAccount(const AuthorizationRequest &authorization, QString password)
{
    const QJsonObject payload = co_await request(ServiceCall::post(u"/oauth/v1/quick-account"_s, authorization.toQuickAccountJson(password)).anonymous());
    const QJsonObject data = requireObject(payload, u"data"_s);
    // Absent or null counts as false, but a value of another type, such as "true" as text, is
    // refused and not guessed at.
    const QJsonValue created = data.value(u"created"_s);
    if (!created.isUndefined() && !created.isNull() && !created.isBool()) {
        throw ServiceFormatError(u"\"created\" is not a boolean"_s);
    }
    co_return QuickAccountResult{requireUri(data, u"redirect_to"_s), requireString(data, u"account"_s), created.toBool(false)};
}
