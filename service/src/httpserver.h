#pragma once

#include "apierror.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <optional>

class QTcpSocket;

// One request as a handler sees it: the parsed request, the connection it came
// on and the path segments that the route's "{}" placeholders matched.
struct HttpRequest {
    const QHttpServerRequest &raw;
    QTcpSocket *socket;
    QStringList pathArguments;

    // The token of an "Authorization: Bearer ..." header, or empty.
    [[nodiscard]] QString bearerToken() const;
    // A query value decoded as a form would be ("+" is a space); the last
    // occurrence of a repeated key counts; nothing when the key is absent.
    [[nodiscard]] std::optional<QString> queryValue(const QString &key) const;
};

struct HttpReply {
    int status = 200;
    QJsonObject body;
};

// The transport: Qt parses each request, this class finds the route, runs the
// handler and writes the JSON answer. A handler's ApiError becomes the error
// form; any other exception becomes a 500 without details. Handlers return
// nothing when they have taken the connection over (the event stream).
class HttpServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    using Handler = std::function<std::optional<HttpReply>(const HttpRequest &)>;

    explicit HttpServer(qint64 maxBodyBytes, QObject *parent = nullptr);

    // `pattern` is a path whose "{}" segments match any one segment.
    void route(QHttpServerRequest::Method method, const QString &pattern, Handler handler);

    // Listens on the address; returns the port, or 0 with `error` set.
    quint16 start(const QHostAddress &address, quint16 port, QString *error);

    [[nodiscard]] static QJsonObject errorBody(const ApiError &error);
    // A complete HTTP/1.1 response with a JSON body.
    [[nodiscard]] static QByteArray jsonResponse(int status, const QJsonObject &body, bool close = false);
    [[nodiscard]] static QByteArray statusLine(int status);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QHttpServerRequest::Method method;
        QStringList segments;
        Handler handler;
    };

    std::optional<HttpReply> dispatch(const QHttpServerRequest &request, QTcpSocket *socket);

    qint64 m_maxBodyBytes;
    QList<Route> m_routes;
};
