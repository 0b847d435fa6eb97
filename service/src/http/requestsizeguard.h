#pragma once

#include <QByteArray>
#include <QObject>

class QTcpSocket;

// Qt's HTTP server buffers a whole request before it hands it over, however
// large it is. This guard sits on each connection ahead of that parser and
// counts the bytes of the request in progress; past the limit it stops the
// parser, answers with the prepared rejection, and drains what the client is
// still sending for a short while so that it can read the answer, then closes.
class RequestSizeGuard : public QObject
{
    Q_OBJECT

public:
    RequestSizeGuard(QTcpSocket *socket, qint64 limit, QByteArray rejection);

    [[nodiscard]] static RequestSizeGuard *of(QTcpSocket *socket);

    // A request on this connection was complete; count the next one afresh.
    void requestHandled();
    // The connection no longer carries requests (an event stream took it).
    void release();

private:
    void onReadyRead();
    void reject();

    QTcpSocket *m_socket;
    qint64 m_limit;
    QByteArray m_rejection;
    qint64 m_received = 0;
    qint64 m_drained = 0;
    bool m_rejected = false;
};
