#pragma once

#include "http/connectionlimits.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// The prepared answers the transport gives without asking the service.
struct TransportAnswers {
    QByteArray tooLarge; // 413, the body limit
    QByteArray timedOut; // 408, a request that stalled
    QByteArray busy; // 503, too many connections
};

// The listening socket in front of Qt's HTTP server. Each connection gets
// its size guard and its watch before the HTTP server connects its parser,
// so they always see the bytes first. It holds the number of open
// connections under the cap, refusing the rest with a 503 without keeping
// them, and it never stops accepting for good: when the system is out of
// descriptors it pauses briefly instead of retrying at once.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    GuardedTcpServer(const ConnectionLimits &limits, qint64 requestLimit, TransportAnswers answers, QObject *parent = nullptr);

    [[nodiscard]] int openConnections() const { return int(m_connections.size()); }
    [[nodiscard]] int maxConnections() const { return m_maxConnections; }
    [[nodiscard]] QList<QTcpSocket *> connections() const;

    // For shutdown: closes the listening socket; `drained` follows once the
    // last connection is gone (at once when there is none).
    void stopAccepting();

Q_SIGNALS:
    void drained();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void refuse(qintptr socketDescriptor);
    void forget(QObject *socket);
    void onAcceptError(QAbstractSocket::SocketError error);

    ConnectionLimits m_limits;
    int m_maxConnections;
    qint64 m_requestLimit;
    TransportAnswers m_answers;
    QList<QObject *> m_connections;
    QTimer m_resume;
    bool m_stopping = false;
};
