/*
 * Turns the requests Qt has parsed into JSON answers and keeps the answers on one connection in
 * request order. handleRequest copies a request and either queues it behind an outstanding answer
 * or passes it to process, which has dispatch find the route and run the handler, then has respond
 * write the result. A handler that answers later leaves a ticket in the connection's Pipeline;
 * PendingReply::finish brings it back through finishLater, which writes the answer and lets
 * continuePipeline work off the queue. Once m_closing is set, each answer that respond writes also
 * ends its connection.
 */
#include "http/httpserver.h"

#include "http/connectionwatch.h"
#include "http/guardedtcpserver.h"
#include "http/requestsizeguard.h"
#include "http/textrules.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcHttp, "tovana.service.http", QtInfoMsg)

namespace
{

// Room for the request line and headers on top of the body limit.
constexpr qint64 headerAllowance = 16 * 1024;
// Requests a client may send ahead while an earlier answer is in the works.
constexpr qsizetype maxWaitingRequests = 8;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    // A status without a phrase here still makes a well-formed line, such as "HTTP/1.1 418
    // Status"; clients go by the number.
    default:
        return "Status";
    }
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

QStringList splitPath(const QUrl &url)
{
    // Split the encoded path so that an encoded "/" stays inside its segment.
    const QStringList encoded = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    // Decoding comes after the split: "/a%2Fb/c" gives "a/b" and "c", where decoding first would
    // give three segments. Empty parts are skipped, so "//x/" and "/x" reach the same route.
    QStringList decoded;
    decoded.reserve(encoded.size());
    for (const QString &segment : encoded)
        decoded.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    return decoded;
}

// The methods a path answers to, for Allow.
QByteArray allowHeader(const QList<QHttpServerRequest::Method> &methods)
{
    // Routes with the same path can repeat a method, so a name is added only once. A path with GET
    // and POST routes gives "GET, HEAD, POST, OPTIONS".
    QList<QByteArray> names;
    const auto add = [&names](const QByteArray &name) {
        if (!names.contains(name))
            names.append(name);
    };
    for (const QHttpServerRequest::Method method : methods) {
        add(methodName(method));
        if (method == QHttpServerRequest::Method::Get)
            add("HEAD");
    }
    add("OPTIONS");
    return names.join(", ");
}

} // namespace

QByteArray HttpRequest::header(QByteArrayView name) const
{
    // The first match wins. An absent header and one with an empty value look the same to the
    // caller.
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString HttpRequest::bearerToken() const
{
    // The scheme name is matched in any case and needs its space, 7 bytes in all: "Bearer abc"
    // gives "abc". A bare "Bearer " is trimmed to 6 bytes and counts as no token.
    const QByteArray value = header("authorization").trimmed();
    if (value.size() < 7 || qstrnicmp(value.constData(), "bearer ", 7) != 0)
        return {};
    return QString::fromLatin1(value.mid(7).trimmed());
}

std::optional<QString> HttpRequest::queryValue(const QString &key) const
{
    const QStringList values = QUrlQuery(url).allQueryItemValues(key, QUrl::FullyEncoded);
    if (values.isEmpty())
        return std::nullopt;
    // The value is still percent-encoded here, and "+" must become a space before decoding:
    // "a+b%2Bc" gives "a b+c". The other way round, the encoded plus would turn into a space too.
    QByteArray encoded = values.last().toLatin1();
    encoded.replace('+', ' ');
    const std::optional<QString> text = TextRules::strictUtf8(QByteArray::fromPercentEncoding(encoded));
    if (!text || !TextRules::isClean(*text))
        throw ApiError::badRequest(u"参数 %1 包含无效字符"_s.arg(key));
    return text;
}

PendingReply HttpRequest::later() const
{
    // `server` is null in a default-made HttpRequest; handleRequest sets it, so this works only on
    // requests that came through there or on copies of them.
    return server->issueLater(socket);
}

void PendingReply::finish(const std::function<HttpReply()> &produce) const
{
    // `produce` runs even when the server or the connection is gone, so its side effects happen
    // either way; only the writing is skipped. The catch order matches process, so a late failure
    // reads the same to the client as an immediate one.
    HttpReply reply;
    try {
        reply = produce();
    } catch (const ApiError &error) {
        reply = HttpReply{error.status, HttpServer::errorBody(error), {}};
    } catch (const std::exception &error) {
        qCWarning(lcHttp) << "request failed:" << error.what();
        reply = HttpReply{500, HttpServer::errorBody({500, u"internal_error"_s, u"服务器内部错误"_s}), {}};
    }
    if (m_server)
        m_server->finishLater(m_socket, m_ticket, reply);
}

HttpServer::HttpServer(qint64 maxBodyBytes, const ConnectionLimits &limits, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_maxBodyBytes(maxBodyBytes)
    , m_limits(limits)
{
}

void HttpServer::route(QHttpServerRequest::Method method, const QString &pattern, Handler handler)
{
    // Split by the same rule as a request path, so leading and trailing slashes make no
    // difference. Literal segments are compared with decoded ones and must be written decoded.
    m_routes.append({method, pattern.split(u'/', Qt::SkipEmptyParts), std::move(handler)});
}

quint16 HttpServer::start(const QHostAddress &address, quint16 port, QString *error)
{
    // These answers are built once, up front, because the transport sends them without reaching a
    // handler. All three say "Connection: close".
    TransportAnswers answers;
    answers.tooLarge = jsonResponse(413, errorBody({413, u"payload_too_large"_s, u"请求内容过大"_s}), true);
    answers.timedOut = jsonResponse(408, errorBody({408, u"request_timeout"_s, u"请求超时"_s}), true);
    answers.busy = jsonResponse(503, errorBody({503, u"service_busy"_s, u"服务器繁忙，请稍后再试"_s}), true, {{"Retry-After", "1"}});
    auto *server = new GuardedTcpServer(m_limits, m_maxBodyBytes + headerAllowance, answers, this);
    if (!server->listen(address, port)) {
        if (error)
            *error = server->errorString();
        delete server;
        return 0;
    }
    // Kept only after listen has succeeded, so after a failed start m_tcp stays null and
    // beginShutdown reports `drained` at once. With port 0 the system picks the port, which is why
    // the return value is read back from the server.
    m_tcp = server;
    connect(server, &GuardedTcpServer::drained, this, &HttpServer::drained);
    bind(server);
    return server->serverPort();
}

void HttpServer::beginShutdown()
{
    // Set before anything else, so that an answer written from here on carries "Connection: close"
    // and ends its connection. That is how the connections skipped below as busy come to an end.
    m_closing = true;
    if (!m_tcp) {
        Q_EMIT drained();
        return;
    }
    const QList<QTcpSocket *> sockets = m_tcp->connections();
    for (QTcpSocket *socket : sockets) {
        ConnectionWatch *watch = ConnectionWatch::of(socket);
        // value() is used because it does not insert. An entry created here would make
        // handleRequest take the socket as known and never connect the cleanup that removes it.
        if (watch && watch->isIdle() && !m_pipelines.value(socket).awaited)
            watch->closeGently();
    }
    m_tcp->stopAccepting();
}

int HttpServer::openConnections() const
{
    return m_tcp ? m_tcp->openConnections() : 0;
}

QJsonObject HttpServer::errorBody(const ApiError &error)
{
    return {{u"error"_s, QJsonObject{{u"message"_s, error.message}, {u"code"_s, error.code}}}};
}

QByteArray HttpServer::statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
}

QByteArray HttpServer::jsonResponse(int status, const QJsonObject &body, bool close, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QByteArray response = statusLine(status);
    bool typed = false;
    for (const auto &[name, value] : headers) {
        // Names and values go out as given, so a caller must not pass line breaks in them. Only
        // Content-Type is checked against the standard headers; another one repeated here would
        // appear twice.
        response += name + ": " + value + "\r\n";
        typed = typed || name.compare("content-type", Qt::CaseInsensitive) == 0;
    }
    if (close)
        response += "Connection: close\r\n";
    // A 204 has no body, so it ends after the extra headers, without Content-Type or
    // Content-Length.
    if (status == 204)
        return response + "\r\n";
    // toJson returns UTF-8 bytes, so size() is the byte count Content-Length needs; a Chinese
    // character usually counts as 3.
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    if (!typed)
        response += "Content-Type: application/json; charset=utf-8\r\n";
    response += "Cache-Control: no-store\r\n"
                "X-Content-Type-Options: nosniff\r\n"
                "Content-Length: "
        + QByteArray::number(json.size()) + "\r\n\r\n";
    response += json;
    return response;
}

std::optional<HttpReply> HttpServer::dispatch(HttpRequest &request)
{
    // The transport's limit is wider by headerAllowance, so a body slightly too large can get this
    // far. This is the exact check; a body of just m_maxBodyBytes is accepted.
    if (request.body.size() > m_maxBodyBytes)
        throw ApiError{413, u"payload_too_large"_s, u"请求内容过大"_s};

    using Method = QHttpServerRequest::Method;
    const QStringList segments = splitPath(request.url);
    QList<Method> allowed;
    const Route *chosen = nullptr;
    QStringList chosenArguments;
    // The loop goes on after a match, but the first fitting route in registration order is kept. A
    // literal path must therefore be registered before a "{}" pattern that also matches it. For
    // pattern "/a/{}" and path "/a/7" the arguments are just "7".
    for (const Route &route : std::as_const(m_routes)) {
        if (route.segments.size() != segments.size())
            continue;
        QStringList arguments;
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            if (route.segments.at(i) == u"{}"_s) {
                if (segments.at(i).isEmpty())
                    matches = false;
                else
                    arguments.append(segments.at(i));
            } else if (route.segments.at(i) != segments.at(i)) {
                matches = false;
            }
        }
        if (!matches)
            continue;
        allowed.append(route.method);
        // HEAD runs the GET handler; its body is dropped on the way out.
        const bool serves = route.method == request.method || (request.method == Method::Head && route.method == Method::Get);
        if (serves && !chosen) {
            chosen = &route;
            chosenArguments = arguments;
        }
    }
    if (chosen) {
        request.pathArguments = chosenArguments;
        return chosen->handler(request);
    }
    // No route with this path means 404. When the path exists under other methods, OPTIONS gets an
    // empty 204 and the rest a 405, both with Allow. An OPTIONS route of its own would have been
    // chosen above.
    if (allowed.isEmpty())
        throw ApiError{404, u"not_found"_s, u"接口不存在"_s};
    const QList<QPair<QByteArray, QByteArray>> allow{{"Allow", allowHeader(allowed)}};
    if (request.method == Method::Options)
        return HttpReply{204, {}, allow};
    return HttpReply{405, errorBody({405, u"method_not_allowed"_s, u"不支持该请求方法"_s}), allow};
}

bool HttpServer::handleRequest(const QHttpServerRequest &raw, QTcpSocket *socket)
{
    if (RequestSizeGuard *guard = RequestSizeGuard::of(socket))
        guard->requestHandled();
    ConnectionWatch *watch = ConnectionWatch::of(socket);

    HttpRequest request;
    request.method = raw.method();
    request.url = raw.url();
    request.headers = raw.headers();
    request.body = raw.body();
    request.remoteAddress = raw.remoteAddress();
    // Taken for every request, queued ones included, so that each head stays paired with its own
    // request.
    request.head = watch ? watch->takeHead() : RequestHead{};
    request.socket = socket;
    request.server = this;

    if (!m_pipelines.contains(socket)) {
        m_pipelines.insert(socket, {});
        // The map is keyed by address, so the entry must go with the socket; otherwise a new
        // socket at the same address would inherit the old ticket and queue. The `contains` check
        // keeps this to one connect per socket.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pipelines.remove(socket); });
    }
    Pipeline &pipeline = m_pipelines[socket];
    if (pipeline.awaited) {
        // Answered in order once the earlier answer is out; a client that
        // piles up more than a few is not one worth waiting for.
        if (pipeline.waiting.size() >= maxWaitingRequests && watch)
            watch->closeGently();
        else
            pipeline.waiting.append(request);
        return true;
    }
    process(std::move(request));
    return true;
}

void HttpServer::process(HttpRequest request)
{
    // Cleared first, so that a ticket found after dispatch can only come from this handler. If the
    // handler takes one and then throws, the error is sent at once and the ticket is never stored,
    // which leaves its PendingReply without effect.
    m_issuedTicket = 0;
    std::optional<HttpReply> reply;
    try {
        reply = dispatch(request);
    } catch (const ApiError &error) {
        reply = HttpReply{error.status, errorBody(error), {}};
    } catch (const std::exception &error) {
        qCWarning(lcHttp) << "request failed:" << error.what();
        reply = HttpReply{500, errorBody({500, u"internal_error"_s, u"服务器内部错误"_s}), {}};
    }
    const quint64 ticket = std::exchange(m_issuedTicket, 0);

    if (!reply) {
        const QByteArray line = methodName(request.method) + ' ' + request.url.path().toUtf8();
        if (ticket && request.socket) {
            Pipeline &pipeline = m_pipelines[request.socket];
            // Only now does the ticket count, so finish has to run after the handler has returned;
            // a call from inside it would find no match and be ignored. The request is kept
            // because respond later needs its method and its keep-alive wish.
            pipeline.awaited = ticket;
            pipeline.awaitedRequest = request;
            qCInfo(lcHttp).noquote() << QString::fromUtf8(line) << "-> later";
        } else {
            qCInfo(lcHttp).noquote() << QString::fromUtf8(line) << "-> stream";
        }
        return;
    }
    respond(request, *reply);
}

void HttpServer::respond(const HttpRequest &request, const HttpReply &reply)
{
    QTcpSocket *socket = request.socket;
    if (!socket)
        return;
    qCInfo(lcHttp).noquote() << QString::fromUtf8(methodName(request.method) + ' ' + request.url.path().toUtf8()) << "->" << reply.status;
    const bool close = !request.head.keepAlive || m_closing;
    QByteArray response = jsonResponse(reply.status, reply.body, close, reply.headers);
    // An answer to HEAD carries the head alone; the client reads no body
    // after it, so body bytes would be taken for the next response on this
    // connection.
    if (request.method == QHttpServerRequest::Method::Head)
        response.truncate(response.indexOf("\r\n\r\n") + 4);
    // The answer must be written before closeGently, which sends what is already written and then
    // closes. For HEAD the Content-Length still gives the size of the body that was cut off.
    socket->write(response);
    ConnectionWatch *watch = ConnectionWatch::of(socket);
    if (watch)
        watch->answered();
    if (close) {
        if (watch)
            watch->closeGently();
        else
            socket->disconnectFromHost();
    }
}

PendingReply HttpServer::issueLater(QTcpSocket *socket)
{
    PendingReply pending;
    pending.m_server = this;
    pending.m_socket = socket;
    // Numbers start at 1, which leaves 0 free to mean "no answer awaited". If a handler calls
    // later() twice, only the last ticket is remembered and the first handle does nothing.
    pending.m_ticket = m_issuedTicket = ++m_nextTicket;
    return pending;
}

void HttpServer::finishLater(QTcpSocket *socket, quint64 ticket, const HttpReply &reply)
{
    // A ticket is good for one answer: a second finish, or one for a request already answered with
    // an error, no longer matches `awaited`.
    auto it = m_pipelines.find(socket);
    if (!socket || it == m_pipelines.end() || it->awaited != ticket)
        return;
    const HttpRequest request = std::exchange(it->awaitedRequest, HttpRequest{});
    // Cleared before going on, since continuePipeline stops while an answer is awaited.
    it->awaited = 0;
    respond(request, reply);
    continuePipeline(socket);
}

void HttpServer::continuePipeline(QTcpSocket *socket)
{
    // Each round answers one queued request and looks the entry up again, because process may have
    // changed it. With B and C waiting behind A, finishing A answers B; if C then takes a ticket,
    // the loop stops until C is finished. An answer that closes the connection also ends the loop,
    // leaving the rest of the queue unanswered.
    while (socket->state() == QAbstractSocket::ConnectedState) {
        auto it = m_pipelines.find(socket);
        if (it == m_pipelines.end() || it->awaited || it->waiting.isEmpty())
            return;
        process(it->waiting.takeFirst());
    }
}

void HttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // handleRequest answers everything; this only runs if that ever changes.
    socket->write(jsonResponse(404, errorBody({404, u"not_found"_s, u"接口不存在"_s}), true));
    // Bytes already written are still sent before the socket closes.
    socket->disconnectFromHost();
}
