/*
 * Turns bytes from loopback connections into recorded requests and answers them from scripts.
 * Bytes gather per socket until takeRequest() can cut out a whole request; handleRequest() then
 * records it, picks an answer by method and path, and writes it, holds it or opens a chunked
 * stream. Held and streaming sockets are kept as QPointers, because a client may leave before the
 * test releases or pushes anything. All of this runs in the event loop, so a test must keep that
 * loop turning while it waits.
 */
#include "fakeservice.h"

#include <QJsonDocument>
#include <optional>

using namespace Qt::StringLiterals;

namespace
{
// The plus signs are replaced before percent-decoding: "a%2Bb+c" becomes "a%2Bb c" and then "a+b
// c". In the other order the encoded plus would end up as a space too.
QString formDecode(QByteArray text)
{
    return QUrl::fromPercentEncoding(text.replace('+', ' '));
}

// One request from the head of `buffer`, taken out of it; nothing while the
// request is still incomplete.
std::optional<FakeService::Request> takeRequest(QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return std::nullopt;
    }
    // Splitting at the line feed leaves a carriage return on each line, which the trimmed() calls
    // below remove.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.constFirst().trimmed().split(' ');
    FakeService::Request request;
    request.method = requestLine.value(0);
    const QUrl target = QUrl::fromEncoded(requestLine.value(1));
    // The path stays percent-encoded, so a route has to be scripted and looked up in that form.
    request.path = target.path(QUrl::FullyEncoded);
    request.query = target.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
    }
    const qsizetype bodySize = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line after the head: with headEnd at 100 and a body of 5 bytes, 109 bytes
    // are needed. Until then the buffer stays untouched and the head is parsed again when more
    // arrives.
    if (buffer.size() < headEnd + 4 + bodySize) {
        return std::nullopt;
    }
    request.body = buffer.mid(headEnd + 4, bodySize);
    // Leaves the start of the next request, if one has already arrived, at the head of the buffer.
    buffer.remove(0, headEnd + 4 + bodySize);
    if (!request.query.isEmpty()) {
        for (const QByteArray &pair : request.query.split('&')) {
            const qsizetype equals = pair.indexOf('=');
            request.queryItems.append({formDecode(pair.left(equals)), equals < 0 ? QString() : formDecode(pair.mid(equals + 1))});
        }
    }
    return request;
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
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeService::accept);
    // Without a port argument the system picks a free one, so several services can run side by
    // side.
    m_server.listen(QHostAddress::LocalHost);
}

FakeService::Answer FakeService::cutOff(Answer answer)
{
    answer.cutOff = true;
    return answer;
}

FakeService::~FakeService()
{
    // The connections go with the server, after this object's members: none
    // of them may report back into what is already gone.
    const QList<QTcpSocket *> sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
    }
}

QUrl FakeService::baseUrl() const
{
    // To be asked before stop(): a server that no longer listens reports port 0.
    return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()));
}

void FakeService::script(const QByteArray &method, const QString &path, const Answer &answer)
{
    // The query is not part of the key, so requests that differ only in their query share one
    // queue of answers.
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
    // Empties the list before writing, so a request held from now on waits for the next release.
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
    // The streams are forgotten here, so a client that disconnects later does not set off
    // streamClosedByClient(). The chunk of size zero ends the body.
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_streams, {})) {
        if (socket) {
            socket->write("0\r\n\r\n");
        }
    }
}

void FakeService::stop()
{
    // Must come before the aborts: abort() emits disconnected at once, and a stream still listed
    // would be reported as closed by the client.
    m_streams.clear();
    m_server.close();
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_connections, {})) {
        if (socket) {
            socket->abort();
        }
    }
}

void FakeService::accept()
{
    // One signal can stand for several waiting connections, hence the loop.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_connections.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffer is keyed by the socket's address, which a later socket may get again, so
            // it must not outlive this one. The socket is deleted later because its own signal is
            // still being delivered.
            m_unread.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeService::readRequests(QTcpSocket *socket)
{
    QByteArray &buffer = m_unread[socket];
    buffer += socket->readAll();
    // One read may bring several requests or only part of one; what is left over waits for the
    // next readyRead.
    while (std::optional<Request> request = takeRequest(buffer)) {
        handleRequest(std::move(*request), socket);
    }
}

void FakeService::handleRequest(Request recorded, QTcpSocket *socket)
{
    m_requests.append(recorded);

    QList<Answer> &queue = m_scripts[QString::fromLatin1(recorded.method) + u' ' + recorded.path];
    // The last answer is copied, not taken: with A and B scripted, three requests get A, B and B.
    // A route without a script gets a 404 that names its path.
    const Answer answer = queue.isEmpty() ? error(404, u"not scripted: "_s + recorded.path) : queue.size() > 1 ? queue.takeFirst() : queue.constFirst();
    if (answer.held) {
        m_held.append({socket, answer});
    } else if (answer.streamed) {
        openStream(socket, answer);
    } else {
        write(socket, answer);
    }
    // Comes last, so a slot on this signal already finds the request recorded and a held answer
    // ready for releaseHeld().
    Q_EMIT requestReceived(recorded.path);
}

void FakeService::write(QTcpSocket *socket, const Answer &answer)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
    response += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
    if (answer.cutOff) {
        // Content-Length still announces the whole body: of 10 bytes the client gets 5, so it sees
        // a broken transfer and not a short answer.
        socket->write(response + answer.body.left(answer.body.size() / 2));
        // Sends what is still buffered before closing, where abort() would discard it.
        socket->disconnectFromHost();
        return;
    }
    socket->write(response + answer.body);
}

void FakeService::writeChunk(QTcpSocket *socket, const QByteArray &bytes)
{
    if (!bytes.isEmpty()) { // an empty chunk would end the body
        // The size goes out in hexadecimal, as chunked encoding demands: 26 bytes are announced as
        // 1a.
        socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    }
}

void FakeService::openStream(QTcpSocket *socket, const Answer &answer)
{
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
    m_streams.append(socket);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // Nothing is removed once endStreams() or stop() has cleared the list, so the signal stays
        // silent then.
        if (m_streams.removeAll(socket) > 0) {
            Q_EMIT streamClosedByClient();
        }
    });
    // With an empty body only the headers go out, and the first chunk comes from pushToStreams().
    writeChunk(socket, answer.body);
}
