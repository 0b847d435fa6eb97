#include "eventhub.h"

#include "httpserver.h"
#include "requestsizeguard.h"

#include <QJsonDocument>
#include <QTcpSocket>

namespace
{

// A client that stops reading while we keep writing would make the send
// buffer grow without end; past this it is disconnected.
constexpr qint64 maxUnsentBytes = 1024 * 1024;

QByteArray chunk(const QByteArray &payload)
{
    return QByteArray::number(payload.size(), 16) + "\r\n" + payload + "\r\n";
}

} // namespace

EventHub::EventHub(std::chrono::milliseconds heartbeat, int maxStreamsPerAccount, QObject *parent)
    : QObject(parent)
    , m_maxStreamsPerAccount(maxStreamsPerAccount)
{
    m_heartbeat.setInterval(heartbeat);
    connect(&m_heartbeat, &QTimer::timeout, this, &EventHub::heartbeat);
    m_heartbeat.start();
}

EventHub::~EventHub()
{
    closeAll();
}

int EventHub::streamCount(qint64 accountId) const
{
    return int(std::count_if(m_streams.cbegin(), m_streams.cend(), [&](const Stream &stream) { return stream.accountId == accountId && stream.socket; }));
}

bool EventHub::hasRoomFor(qint64 accountId) const
{
    return streamCount(accountId) < m_maxStreamsPerAccount;
}

void EventHub::open(qint64 accountId, qint64 sessionId, QTcpSocket *socket)
{
    // The connection carries no further requests: stop the HTTP parser and
    // the size guard, and discard anything the client still sends.
    if (RequestSizeGuard *guard = RequestSizeGuard::of(socket))
        guard->release();
    disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });

    QByteArray head = HttpServer::statusLine(200);
    head += "Content-Type: text/event-stream; charset=utf-8\r\n"
            "Cache-Control: no-cache\r\n"
            "X-Accel-Buffering: no\r\n"
            "Transfer-Encoding: chunked\r\n"
            "\r\n";
    // Events are small writes that must leave at once, not wait for the
    // acknowledgement of the previous one (a heartbeat, say).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->write(head);
    const Stream stream{socket, accountId, sessionId};
    m_streams.append(stream);
    send(stream, ": connected\n\n");
}

void EventHub::publish(qint64 accountId, const QString &type, const QJsonObject &data)
{
    const QByteArray payload = "event: " + type.toUtf8() + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
    const QList<Stream> streams = m_streams;
    for (const Stream &stream : streams) {
        if (stream.accountId == accountId)
            send(stream, payload);
    }
}

void EventHub::send(const Stream &stream, const QByteArray &payload)
{
    QTcpSocket *socket = stream.socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (socket->bytesToWrite() > maxUnsentBytes) {
        socket->abort();
        return;
    }
    socket->write(chunk(payload));
    // Out now rather than on the next turn of the event loop: the event goes
    // ahead of the answer to whoever sent the message.
    socket->flush();
}

void EventHub::end(const Stream &stream)
{
    QTcpSocket *socket = stream.socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write("0\r\n\r\n");
    socket->disconnectFromHost();
}

void EventHub::forget(QTcpSocket *socket)
{
    m_streams.removeIf([socket](const Stream &stream) { return !stream.socket || stream.socket == socket; });
}

void EventHub::closeSession(qint64 sessionId)
{
    const QList<Stream> streams = m_streams;
    for (const Stream &stream : streams) {
        if (stream.sessionId == sessionId)
            end(stream);
    }
}

void EventHub::closeAll()
{
    const QList<Stream> streams = m_streams;
    for (const Stream &stream : streams)
        end(stream);
    m_streams.clear();
}

void EventHub::heartbeat()
{
    const QList<Stream> streams = m_streams;
    for (const Stream &stream : streams)
        send(stream, ": heartbeat\n\n");
}
