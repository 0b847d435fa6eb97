#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <optional>

class EventLog;
struct LoggedEvent;
class QTcpSocket;

// The open event streams and what is pushed onto them. A stream belongs to an
// account and to the sign-in session that opened it, so signing out ends the
// streams of that session while the person's other devices stay connected.
// A comment line goes out on every stream at each heartbeat so that idle
// connections are not cut by whatever lies between.
//
// Every stream opens with an "id:" line naming where it starts. A stream
// that names the last event its client saw, where nothing after it has left
// the log, starts there: it first gets the logged events after it, then an
// "id:" line naming the newest (caught up), then the live ones. Any other
// stream starts after the newest event. Each stream remembers the id it sent
// last and takes only later ones, and while it is catching up it takes
// nothing live: those events are in the log, behind the ones still to send,
// so the catch-up reaches them in order.
class EventHub : public QObject
{
    Q_OBJECT

public:
    EventHub(EventLog &log, std::chrono::milliseconds heartbeat, int maxStreamsPerAccount, QObject *parent = nullptr);
    ~EventHub() override;

    [[nodiscard]] bool hasRoomFor(qint64 accountId) const;
    [[nodiscard]] int streamCount(qint64 accountId) const;

    // Takes the connection over: writes the response head and keeps the
    // socket until either side ends it. After an id the stream cannot pick
    // up from, it starts with what happens next.
    void open(qint64 accountId, qint64 sessionId, QTcpSocket *socket, std::optional<qint64> lastEventId);

    // One "id:" line, one "event:" line, one "data:" line with the compact
    // JSON object, and the empty line, to every stream of the account. The
    // event must be in the log, committed, before it is published.
    void publish(const LoggedEvent &event);

    void closeSession(qint64 sessionId);
    void closeAll();

private:
    struct Stream {
        QPointer<QTcpSocket> socket;
        qint64 accountId = 0;
        qint64 sessionId = 0;
        qint64 lastEventId = 0;
        bool catchingUp = false;
        QMetaObject::Connection resume;
    };

    [[nodiscard]] Stream *find(QTcpSocket *socket);
    void catchUp(QTcpSocket *socket);
    void send(QTcpSocket *socket, const QByteArray &payload);
    void end(const Stream &stream);
    void forget(QTcpSocket *socket);
    void heartbeat();

    EventLog &m_log;
    QList<Stream> m_streams;
    QTimer m_heartbeat;
    int m_maxStreamsPerAccount;
};
