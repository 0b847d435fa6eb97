#include "events/eventhub.h"

#include "events/eventlog.h"
#include "http/httpserver.h"
#include "http/requestsizeguard.h"

#include <QLoggingCategory>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcEvents, "tovana.service.events", QtInfoMsg)

namespace
{

// A client that stops reading while we keep writing would make the send
// buffer grow without end; past this it is disconnected.
constexpr qint64 maxUnsentBytes = 1024 * 1024;
// A catch-up writes only while less than this waits unsent, and goes on as
// the client reads: however far behind the client is, it stays well clear of
// the cut-off above and holds little in memory.
constexpr qint64 catchUpBacklog = 256 * 1024;
// Events read from the log at a time while catching up.
constexpr int catchUpBatch = 32;

QByteArray chunk(const QByteArray &payload)
{
    return QByteArray::number(payload.size(), 16) + "\r\n" + payload + "\r\n";
}

// An "id:" field ended by an empty line, with no event: it only moves the
// stream's last event id.
QByteArray position(qint64 eventId)
{
    return "id: " + QByteArray::number(eventId) + "\n";
}

QByteArray frame(const LoggedEvent &event)
{
    return "id: " + QByteArray::number(event.id) + "\nevent: " + event.type.toUtf8() + "\ndata: " + event.data + "\n\n";
}

} // namespace

EventHub::EventHub(EventLog &log, std::chrono::milliseconds heartbeat, int maxStreamsPerAccount, QObject *parent)
    : QObject(parent)
    , m_log(log)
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

void EventHub::open(qint64 accountId, qint64 sessionId, QTcpSocket *socket, std::optional<qint64> lastEventId)
{
    // Asked before the connection is taken over, so that a failing database
    // still gets an ordinary error answer.
    const bool resumes = lastEventId && m_log.canResumeAfter(accountId, *lastEventId);
    const qint64 start = resumes ? *lastEventId : m_log.position(accountId);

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
    Stream stream;
    stream.socket = socket;
    stream.accountId = accountId;
    stream.sessionId = sessionId;
    stream.lastEventId = start;
    if (resumes) {
        stream.catchingUp = true;
        stream.resume = connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { catchUp(socket); });
    }
    m_streams.append(stream);
    // The stream names where it starts: after the event the client named
    // when it picks up from there, else after the newest event. A client
    // that named another one learns from this that it missed something.
    send(socket, position(start) + ": connected\n\n");
    catchUp(socket);
}

void EventHub::publish(const LoggedEvent &event)
{
    // Chosen first and written to after: a write can end a connection, and
    // with it take a stream out of the list.
    QList<QPointer<QTcpSocket>> receivers;
    for (Stream &stream : m_streams) {
        if (stream.accountId != event.accountId || stream.catchingUp || event.id <= stream.lastEventId)
            continue;
        stream.lastEventId = event.id;
        receivers.append(stream.socket);
    }
    const QByteArray payload = frame(event);
    for (const QPointer<QTcpSocket> &socket : std::as_const(receivers))
        send(socket, payload);
}

EventHub::Stream *EventHub::find(QTcpSocket *socket)
{
    const auto it = std::find_if(m_streams.begin(), m_streams.end(), [socket](const Stream &stream) { return stream.socket == socket; });
    return it == m_streams.end() ? nullptr : &*it;
}

// Called again each time some of what waited unsent has gone out, until the
// log has nothing after what the stream sent; live events follow on from
// there. An event pruned from the log before the stream got to it is lost to
// this client, as it would be to one that reconnected that late.
void EventHub::catchUp(QTcpSocket *socket)
{
    try {
        for (;;) {
            Stream *stream = find(socket);
            if (!stream || !stream->catchingUp || socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > catchUpBacklog)
                return;
            const QList<LoggedEvent> events = m_log.after(stream->accountId, stream->lastEventId, catchUpBatch);
            if (events.isEmpty()) {
                stream->catchingUp = false;
                disconnect(stream->resume);
                // Caught up: what follows is live.
                send(socket, position(stream->lastEventId) + "\n");
                return;
            }
            qint64 sent = stream->lastEventId;
            for (const LoggedEvent &event : events) {
                if (socket->bytesToWrite() > catchUpBacklog)
                    break;
                send(socket, frame(event));
                sent = event.id;
            }
            // Looked up again: a write may have ended the stream.
            if (Stream *written = find(socket))
                written->lastEventId = sent;
        }
    } catch (const std::exception &error) {
        // The client reconnects with the last id it got and is caught up
        // from there.
        qCWarning(lcEvents) << "catching up a stream failed:" << error.what();
        if (const Stream *stream = find(socket))
            end(*stream);
    }
}

void EventHub::send(QTcpSocket *socket, const QByteArray &payload)
{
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
        send(stream.socket, ": heartbeat\n\n");
}
