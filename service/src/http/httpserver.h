#pragma once

#include "http/apierror.h"
#include "http/connectionlimits.h"
#include "http/requestframer.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class GuardedTcpServer;
class HttpServer;
class QTcpSocket;

struct HttpReply {
    HttpReply(int status = 200, QJsonObject body = {}, QList<QPair<QByteArray, QByteArray>> headers = {})
        : status(status)
        , body(std::move(body))
        , headers(std::move(headers))
    {
    }

    int status;
    QJsonObject body;
    // Beyond the standard ones; a Content-Type here replaces the JSON one.
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The answer to a request that a handler gives later, from the event loop,
// when work elsewhere has finished. Answers on one connection still go out in
// the order of their requests. A handle whose request was answered otherwise
// (the handler threw after taking it) or whose connection is gone does
// nothing.
class PendingReply
{
public:
    // Writes what `produce` returns, or the error form of what it throws.
    void finish(const std::function<HttpReply()> &produce) const;

private:
    friend class HttpServer;
    QPointer<HttpServer> m_server;
    QPointer<QTcpSocket> m_socket;
    quint64 m_ticket = 0;
};

// One request as a handler sees it: a copy of what Qt parsed, the connection
// it came on and the path segments that the route's "{}" placeholders
// matched. A copy, because Qt reuses its request object for the next request
// on the connection while an answer may still be in the works.
struct HttpRequest {
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress remoteAddress;
    RequestHead head;
    QPointer<QTcpSocket> socket;
    QStringList pathArguments;
    HttpServer *server = nullptr;

    // The first header of that name (any case), or empty.
    [[nodiscard]] QByteArray header(QByteArrayView name) const;
    // The token of an "Authorization: Bearer ..." header, or empty.
    [[nodiscard]] QString bearerToken() const;
    // A query value decoded as a form would be ("+" is a space); the last
    // occurrence of a repeated key counts; nothing when the key is absent.
    // Text that is not clean UTF-8 is an ApiError 400.
    [[nodiscard]] std::optional<QString> queryValue(const QString &key) const;
    // For a handler that answers later: it returns nothing after taking this.
    [[nodiscard]] PendingReply later() const;
};

// The transport: Qt parses each request, this class finds the route, runs the
// handler and writes the JSON answer. A handler's ApiError becomes the error
// form; any other exception becomes a 500 without details. Handlers return
// nothing when they have taken the connection over (the event stream) or
// will answer later (PendingReply). HEAD is served wherever GET is, OPTIONS
// everywhere, and a connection is kept only as long as its client asked for.
class HttpServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    using Handler = std::function<std::optional<HttpReply>(const HttpRequest &)>;

    HttpServer(qint64 maxBodyBytes, const ConnectionLimits &limits, QObject *parent = nullptr);

    // `pattern` is a path whose "{}" segments match any one segment.
    void route(QHttpServerRequest::Method method, const QString &pattern, Handler handler);

    // Listens on the address; returns the port, or 0 with `error` set.
    quint16 start(const QHostAddress &address, quint16 port, QString *error);

    // Stops accepting, closes idle connections and answers whatever is
    // still asked with "Connection: close"; `drained` follows once every
    // connection has ended.
    void beginShutdown();
    [[nodiscard]] int openConnections() const;

    [[nodiscard]] static QJsonObject errorBody(const ApiError &error);
    // A complete HTTP/1.1 response with a JSON body.
    [[nodiscard]] static QByteArray jsonResponse(int status, const QJsonObject &body, bool close = false,
                                                 const QList<QPair<QByteArray, QByteArray>> &headers = {});
    [[nodiscard]] static QByteArray statusLine(int status);

Q_SIGNALS:
    void drained();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    friend class PendingReply;
    friend struct HttpRequest;

    struct Route {
        QHttpServerRequest::Method method;
        QStringList segments;
        Handler handler;
    };
    // Per connection: the ticket of the answer being worked on (0: none)
    // and the requests that arrived behind it.
    struct Pipeline {
        quint64 awaited = 0;
        HttpRequest awaitedRequest;
        QList<HttpRequest> waiting;
    };

    void process(HttpRequest request);
    std::optional<HttpReply> dispatch(HttpRequest &request);
    void respond(const HttpRequest &request, const HttpReply &reply);
    void finishLater(QTcpSocket *socket, quint64 ticket, const HttpReply &reply);
    void continuePipeline(QTcpSocket *socket);
    PendingReply issueLater(QTcpSocket *socket);

    qint64 m_maxBodyBytes;
    ConnectionLimits m_limits;
    QList<Route> m_routes;
    QHash<QTcpSocket *, Pipeline> m_pipelines;
    quint64 m_nextTicket = 0;
    quint64 m_issuedTicket = 0;
    GuardedTcpServer *m_tcp = nullptr;
    bool m_closing = false;
};
