#include "messages/messageapi.h"

#include "accounts/authapi.h"
#include "accounts/tokenstore.h"
#include "common/database.h"
#include "events/eventhub.h"
#include "events/eventlog.h"
#include "messages/messagestore.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{

const QString messageMissing = u"消息不存在"_s;
constexpr int maxFilterLength = 200;

// Ids are positive integers written the one way the service writes them:
// digits only, no sign, no leading zero, no blanks. Anything else names
// nothing, so that one message or event has one address.
std::optional<qint64> canonicalId(const QString &text)
{
    const bool canonical
        = !text.isEmpty() && text.size() <= 18 && text.at(0) != u'0' && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!canonical)
        return std::nullopt;
    return text.toLongLong();
}

qint64 messageId(const HttpRequest &request)
{
    const std::optional<qint64> id = canonicalId(request.pathArguments.value(0));
    if (!id)
        throw ApiError::notFound(messageMissing);
    return *id;
}

int positiveQueryInt(const HttpRequest &request, const QString &key, int fallback)
{
    const std::optional<QString> text = request.queryValue(key);
    if (!text)
        return fallback;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    if (!ok || value < 1)
        throw ApiError::badRequest(u"参数 %1 无效"_s.arg(key));
    return value;
}

QString filterText(const HttpRequest &request, const QString &key)
{
    const QString text = request.queryValue(key).value_or(QString()).trimmed();
    if (text.size() > maxFilterLength)
        throw ApiError::badRequest(u"参数 %1 过长"_s.arg(key));
    return text;
}

} // namespace

MessageApi::MessageApi(Database &database, MessageStore &messages, TokenStore &tokens, EventLog &log, EventHub &events, Clock clock)
    : m_db(database)
    , m_messages(messages)
    , m_tokens(tokens)
    , m_log(log)
    , m_events(events)
    , m_clock(std::move(clock))
{
}

void MessageApi::registerRoutes(HttpServer &server)
{
    using Method = QHttpServerRequest::Method;
    server.route(Method::Get, u"/api/v1/messages"_s, [this](const HttpRequest &r) { return list(r); });
    // Before the "{}" routes, so "stream" is not taken for a message id.
    server.route(Method::Get, u"/api/v1/messages/stream"_s, [this](const HttpRequest &r) { return stream(r); });
    server.route(Method::Post, u"/api/v1/messages/{}/read"_s, [this](const HttpRequest &r) { return markRead(r); });
    server.route(Method::Delete, u"/api/v1/messages/{}"_s, [this](const HttpRequest &r) { return remove(r); });
}

HttpReply MessageApi::list(const HttpRequest &request)
{
    const Authenticated session = requireSession(request, m_tokens, m_clock());

    const int page = positiveQueryInt(request, u"page"_s, 1);
    if (page > 1000000)
        throw ApiError::badRequest(u"参数 page 无效"_s);
    const int pageSize = std::min(positiveQueryInt(request, u"page_size"_s, defaultPageSize), maxPageSize);

    MessageFilter filter;
    const QString unread = request.queryValue(u"unread_only"_s).value_or(QString()).trimmed().toLower();
    if (unread == u"true"_s || unread == u"1"_s)
        filter.unreadOnly = true;
    else if (!unread.isEmpty() && unread != u"false"_s && unread != u"0"_s)
        throw ApiError::badRequest(u"参数 unread_only 无效"_s);
    filter.query = filterText(request, u"q"_s);
    filter.source = filterText(request, u"source"_s);
    filter.level = filterText(request, u"level"_s);

    // The page, its counters and the position in the account's events are
    // read together, so a client knows exactly which events the page already
    // shows: those up to `event_id`.
    Database::Transaction snapshot(m_db);
    const MessagePage result = m_messages.list(session.accountId, filter, page, pageSize);
    const qint64 position = m_log.position(session.accountId);
    snapshot.commit();
    QJsonArray items;
    for (const Message &message : result.items)
        items.append(message.toJson());
    const QJsonObject meta{
        {u"page"_s, page},
        {u"page_size"_s, pageSize},
        {u"total"_s, result.total},
        {u"all_total"_s, result.allTotal},
        {u"unread_total"_s, result.unreadTotal},
        {u"event_id"_s, QString::number(position)},
    };
    return {200, {{u"data"_s, items}, {u"meta"_s, meta}}};
}

std::optional<HttpReply> MessageApi::stream(const HttpRequest &request)
{
    const Authenticated session = requireSession(request, m_tokens, m_clock());
    // HEAD learns what a stream would start with, without holding one open.
    if (request.method == QHttpServerRequest::Method::Head)
        return HttpReply{200, {}, {{"Content-Type", "text/event-stream; charset=utf-8"}}};
    if (!m_events.hasRoomFor(session.accountId))
        throw ApiError::tooMany(u"实时连接过多，请关闭其他连接后重试"_s);
    // The id of the last event the client saw, sent by a client that
    // reconnects; the header's surrounding blanks are not part of it.
    // "0" is where an account without events stands.
    const QString named = QString::fromLatin1(request.header("last-event-id").trimmed());
    const std::optional<qint64> lastEventId = named == u"0"_s ? std::optional<qint64>(0) : canonicalId(named);
    m_events.open(session.accountId, session.sessionId, request.socket, lastEventId);
    return std::nullopt;
}

HttpReply MessageApi::markRead(const HttpRequest &request)
{
    const Authenticated session = requireSession(request, m_tokens, m_clock());
    const qint64 id = messageId(request);
    bool changed = false;
    Database::Transaction transaction(m_db);
    const std::optional<Message> message = m_messages.markRead(session.accountId, id, m_clock(), &changed);
    if (!message)
        throw ApiError::notFound(messageMissing);
    const QJsonObject record = message->toJson();
    // Only a real change is news to the other devices.
    std::optional<LoggedEvent> event;
    if (changed)
        event = m_log.append(session.accountId, u"message.read"_s, record);
    transaction.commit();
    if (event)
        m_events.publish(*event);
    return {200, {{u"data"_s, record}}};
}

HttpReply MessageApi::remove(const HttpRequest &request)
{
    const Authenticated session = requireSession(request, m_tokens, m_clock());
    const qint64 id = messageId(request);
    Database::Transaction transaction(m_db);
    const std::optional<Message> removed = m_messages.remove(session.accountId, id);
    if (!removed)
        throw ApiError::notFound(messageMissing);
    const QJsonObject payload{{u"id"_s, QString::number(id)}};
    // The event carries the record as it was, so that a device that never
    // loaded it still knows which counters it leaves.
    const LoggedEvent event = m_log.append(session.accountId, u"message.deleted"_s, removed->toJson());
    transaction.commit();
    m_events.publish(event);
    return {200, {{u"data"_s, payload}}};
}
