/*
 * Matches parsed requests to registered routes and writes the answers as JSON straight to the
 * socket. Routes are added with route() and start() opens the port; from then on handleRequest()
 * takes each request, calls dispatch() and turns its result or exception into one response. The
 * size limit is applied twice: by the guard on the connection while bytes arrive, and by
 * dispatch() on the finished body.
 */
#include "httpserver.h"

#include "requestsizeguard.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QUrl>
#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcHttp, "tovana.service.http", QtInfoMsg)

namespace
{

// Room for the request line and headers on top of the body limit.
constexpr qint64 headerAllowance = 16 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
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
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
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

// For example, /a%2Fb/c gives "a/b" and "c". Empty parts are dropped, so /a//b/ and /a/b give the
// same segments.
QStringList splitPath(const QUrl &url)
{
    // Split the encoded path so that an encoded "/" stays inside its segment.
    const QStringList encoded = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    QStringList decoded;
    decoded.reserve(encoded.size());
    for (const QString &segment : encoded)
        decoded.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    return decoded;
}

} // namespace

QString HttpRequest::bearerToken() const
{
    const QByteArray header = raw.value("authorization").trimmed();
    // The scheme is matched without regard to case. Trimming cuts a bare "Bearer " to 6
    // characters, so a header without a token ends here too.
    if (header.size() < 7 || qstrnicmp(header.constData(), "bearer ", 7) != 0)
        return {};
    return QString::fromLatin1(header.mid(7).trimmed());
}

std::optional<QString> HttpRequest::queryValue(const QString &key) const
{
    // Kept encoded so that a literal plus, sent as %2B, can be told from a space: "a+b%2Bc"
    // becomes "a b%2Bc" and then "a b+c". Decoding before the replacement would turn both into
    // spaces.
    const QStringList values = raw.query().allQueryItemValues(key, QUrl::FullyEncoded);
    if (values.isEmpty())
        return std::nullopt;
    QString value = values.last();
    value.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(value.toUtf8());
}

HttpServer::HttpServer(qint64 maxBodyBytes, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_maxBodyBytes(maxBodyBytes)
{
}

void HttpServer::route(QHttpServerRequest::Method method, const QString &pattern, Handler handler)
{
    // Split the same way as request paths in splitPath(), so the segments can be compared one by
    // one.
    m_routes.append({method, pattern.split(u'/', Qt::SkipEmptyParts), std::move(handler)});
}

quint16 HttpServer::start(const QHostAddress &address, quint16 port, QString *error)
{
    // Prepared up front because the guard has to answer before the request has been parsed; it
    // announces the close that the guard then carries out.
    const QByteArray rejection = jsonResponse(413, errorBody({413, u"payload_too_large"_s, u"请求内容过大"_s}), true);
    auto *server = new GuardedTcpServer(m_maxBodyBytes + headerAllowance, rejection, this);
    if (!server->listen(address, port)) {
        // Read the message before the server that holds it is deleted.
        if (error)
            *error = server->errorString();
        delete server;
        return 0;
    }
    bind(server);
    // Asked of the server because a requested port of 0 lets the system choose one.
    return server->serverPort();
}

QJsonObject HttpServer::errorBody(const ApiError &error)
{
    return {{u"error"_s, QJsonObject{{u"message"_s, error.message}, {u"code"_s, error.code}}}};
}

QByteArray HttpServer::statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
}

QByteArray HttpServer::jsonResponse(int status, const QJsonObject &body, bool close)
{
    // toJson() gives UTF-8, so size() below counts bytes, as Content-Length needs: 请求内容过大 is 6
    // characters but 18 bytes.
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QByteArray response = statusLine(status);
    response += "Content-Type: application/json; charset=utf-8\r\n"
                "Cache-Control: no-store\r\n"
                "X-Content-Type-Options: nosniff\r\n"
                "Content-Length: "
        + QByteArray::number(json.size()) + "\r\n";
    if (close)
        response += "Connection: close\r\n";
    response += "\r\n";
    response += json;
    return response;
}

std::optional<HttpReply> HttpServer::dispatch(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The guard counts head and body together and allows 16 KiB for the head, so a body just over
    // the limit behind a short head gets past it and is caught here.
    if (request.body().size() > m_maxBodyBytes)
        throw ApiError{413, u"payload_too_large"_s, u"请求内容过大"_s};

    const QStringList segments = splitPath(request.url());
    bool pathKnown = false;
    // Routes are tried in the order they were added and the first full match wins, so a literal
    // path must be registered before a "{}" pattern of the same method that also fits it.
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
        // The search goes on, as another route may pair this path with the right method. If none
        // does, the answer is 405 rather than 404.
        pathKnown = true;
        if (route.method != request.method())
            continue;
        // HttpRequest refers to the request instead of copying it, so a handler must not rely on
        // raw after it returns.
        return route.handler(HttpRequest{request, socket, arguments});
    }
    if (pathKnown)
        throw ApiError{405, u"method_not_allowed"_s, u"不支持该请求方法"_s};
    throw ApiError{404, u"not_found"_s, u"接口不存在"_s};
}

bool HttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // This request has arrived whole, so its bytes must not count against the next one. Resetting
    // first covers every way out below.
    if (RequestSizeGuard *guard = RequestSizeGuard::of(socket))
        guard->requestHandled();

    std::optional<HttpReply> reply;
    try {
        reply = dispatch(request, socket);
    } catch (const ApiError &error) {
        reply = HttpReply{error.status, errorBody(error)};
    } catch (const std::exception &error) {
        qCWarning(lcHttp) << "request failed:" << error.what();
        reply = HttpReply{500, errorBody({500, u"internal_error"_s, u"服务器内部错误"_s})};
    }

    // path() leaves out the query string, so query values do not reach the log.
    const QByteArray line = methodName(request.method()) + ' ' + request.url().path().toUtf8();
    // The handler owns the socket now; anything written here would land in the middle of its
    // output.
    if (!reply) {
        qCInfo(lcHttp).noquote() << QString::fromUtf8(line) << "-> stream";
        return true;
    }
    qCInfo(lcHttp).noquote() << QString::fromUtf8(line) << "->" << reply->status;
    const bool close = request.value("connection").compare("close", Qt::CaseInsensitive) == 0;
    QByteArray response = jsonResponse(reply->status, reply->body, close);
    // An answer to HEAD carries the head alone; the client reads no body
    // after it, so body bytes would be taken for the next response on this
    // connection.
    if (request.method() == QHttpServerRequest::Method::Head)
        response.truncate(response.indexOf("\r\n\r\n") + 4);
    socket->write(response);
    // disconnectFromHost() sends what is still waiting to be written before it closes, so the
    // answer is not cut off.
    if (close)
        socket->disconnectFromHost();
    // True tells Qt that the request is dealt with; false would make it call missingHandler().
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // handleRequest answers everything; this only runs if that ever changes.
    socket->write(jsonResponse(404, errorBody({404, u"not_found"_s, u"接口不存在"_s}), true));
    socket->disconnectFromHost();
}
