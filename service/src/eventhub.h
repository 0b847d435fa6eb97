#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class QTcpSocket;

// The open event streams and what is pushed onto them. A stream belongs to an
// account and to the sign-in session that opened it, so signing out ends the
// streams of that session while the person's other devices stay connected.
// A comment line goes out on every stream at each heartbeat so that idle
// connections are not cut by whatever lies between.
class EventHub : public QObject
{
    Q_OBJECT

public:
    EventHub(std::chrono::milliseconds heartbeat, int maxStreamsPerAccount, QObject *parent = nullptr);
    ~EventHub() override;

    [[nodiscard]] bool hasRoomFor(qint64 accountId) const;
    [[nodiscard]] int streamCount(qint64 accountId) const;

    // Takes the connection over: writes the response head and keeps the
    // socket until either side ends it.
    void open(qint64 accountId, qint64 sessionId, QTcpSocket *socket);

    // One "event:" line, one "data:" line with the compact JSON object, and
    // the empty line, to every stream of the account.
    void publish(qint64 accountId, const QString &type, const QJsonObject &data);

    void closeSession(qint64 sessionId);
    void closeAll();

private:
    struct Stream {
        QPointer<QTcpSocket> socket;
        qint64 accountId = 0;
        qint64 sessionId = 0;
    };

    void send(const Stream &stream, const QByteArray &payload);
    void end(const Stream &stream);
    void forget(QTcpSocket *socket);
    void heartbeat();

    QList<Stream> m_streams;
    QTimer m_heartbeat;
    int m_maxStreamsPerAccount;
};
