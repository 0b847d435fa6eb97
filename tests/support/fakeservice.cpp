#include "fakeservice.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QTcpServer>

using namespace Qt::StringLiterals;

namespace
{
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
    default:
        return "OTHER";
    }
}

QString formDecode(QByteArray text)
{
    return QUrl::fromPercentEncoding(text.replace('+', ' '));
}
}

FakeService::Answer FakeService::json(int status, const QJsonObject &payload)
{
    return {status, QJsonDocument(payload).toJson(QJsonDocument::Compact)};
}

FakeService::Answer FakeService::error(int status, const QString &message)
{
    return json(status, {{u"error"_s, QJsonObject{{u"message"_s, message}}}});
}

FakeService::Answer FakeService::empty(int status)
{
    return {status, {}};
}

FakeService::Answer FakeService::stream(int status)
{
    Answer answer{status, {}};
    answer.streamed = true;
    return answer;
}

FakeService::Answer FakeService::tokens(const QString &accessToken, const QString &refreshToken)
{
    return json(200, {{u"data"_s, QJsonObject{{u"access_token"_s, accessToken}, {u"refresh_token"_s, refreshToken}}}});
}

FakeService::FakeService(QObject *parent)
    : QAbstractHttpServer(parent)
{
    m_port = listen(QHostAddress::LocalHost);
}

QUrl FakeService::baseUrl() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(m_port));
}

void FakeService::script(const QByteArray &method, const QString &path, const Answer &answer)
{
    m_scripts[QString::fromLatin1(method) + u' ' + path].append(answer);
}

QList<FakeService::Request> FakeService::requestsTo(const QString &path) const
{
    QList<Request> matching;
    for (const Request &request : m_requests) {
        if (request.path == path) {
            matching.append(request);
        }
    }
    return matching;
}

void FakeService::releaseHeld()
{
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, answer] : held) {
        if (socket) {
            write(socket, answer);
        }
    }
}

void FakeService::pushToStreams(const QByteArray &bytes)
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_streams)) {
        if (socket) {
            writeChunk(socket, bytes);
        }
    }
}

void FakeService::endStreams()
{
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_streams, {})) {
        if (socket) {
            socket->write("0\r\n\r\n");
        }
    }
}

void FakeService::stop()
{
    m_streams.clear();
    for (QTcpServer *server : servers()) {
        server->close();
    }
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_connections, {})) {
        if (socket) {
            socket->abort();
        }
    }
}

bool FakeService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (!m_connections.contains(socket)) {
        m_connections.append(socket);
    }
    Request recorded;
    recorded.method = methodName(request.method());
    recorded.path = request.url().path(QUrl::FullyEncoded);
    recorded.query = request.url().query(QUrl::FullyEncoded).toLatin1();
    if (!recorded.query.isEmpty()) {
        for (const QByteArray &pair : recorded.query.split('&')) {
            const qsizetype equals = pair.indexOf('=');
            recorded.queryItems.append({formDecode(pair.left(equals)), equals < 0 ? QString() : formDecode(pair.mid(equals + 1))});
        }
    }
    for (const auto &[name, value] : request.headers()) {
        recorded.headers.insert(name.toLower(), value);
    }
    recorded.body = request.body();
    m_requests.append(recorded);

    QList<Answer> &queue = m_scripts[QString::fromLatin1(recorded.method) + u' ' + recorded.path];
    const Answer answer = queue.isEmpty() ? error(404, u"not scripted: "_s + recorded.path) : queue.size() > 1 ? queue.takeFirst() : queue.constFirst();
    if (answer.held) {
        m_held.append({socket, answer});
    } else if (answer.streamed) {
        openStream(socket, answer);
    } else {
        write(socket, answer);
    }
    Q_EMIT requestReceived(recorded.path);
    return true;
}

void FakeService::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    write(socket, error(404, u"missing"_s));
}

void FakeService::write(QTcpSocket *socket, const Answer &answer)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
    response += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
    socket->write(response + answer.body);
}

void FakeService::writeChunk(QTcpSocket *socket, const QByteArray &bytes)
{
    if (!bytes.isEmpty()) { // an empty chunk would end the body
        socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    }
}

void FakeService::openStream(QTcpSocket *socket, const Answer &answer)
{
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
    m_streams.append(socket);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (m_streams.removeAll(socket) > 0) {
            Q_EMIT streamClosedByClient();
        }
    });
    writeChunk(socket, answer.body);
}
