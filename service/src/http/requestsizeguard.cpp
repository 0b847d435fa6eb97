#include "http/requestsizeguard.h"

#include "http/connectionwatch.h"

#include <QTcpSocket>
#include <QTimer>

namespace
{

// How long and how much a rejected client may go on sending before the
// connection is cut regardless.
constexpr int drainMilliseconds = 2000;
constexpr qint64 drainLimit = 8 * 1024 * 1024;

} // namespace

RequestSizeGuard::RequestSizeGuard(QTcpSocket *socket, qint64 limit, QByteArray rejection)
    : QObject(socket)
    , m_socket(socket)
    , m_limit(limit)
    , m_rejection(std::move(rejection))
{
    setObjectName(QStringLiteral("RequestSizeGuard"));
    connect(socket, &QTcpSocket::readyRead, this, &RequestSizeGuard::onReadyRead);
}

RequestSizeGuard *RequestSizeGuard::of(QTcpSocket *socket)
{
    return socket ? socket->findChild<RequestSizeGuard *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void RequestSizeGuard::requestHandled()
{
    m_received = 0;
}

void RequestSizeGuard::release()
{
    disconnect(m_socket, &QTcpSocket::readyRead, this, nullptr);
}

void RequestSizeGuard::onReadyRead()
{
    if (m_rejected) {
        m_drained += m_socket->readAll().size();
        if (m_drained > drainLimit)
            m_socket->abort();
        return;
    }
    // The HTTP parser has consumed everything up to the previous signal, so
    // what is available now is what arrived since.
    m_received += m_socket->bytesAvailable();
    if (m_received > m_limit)
        reject();
}

void RequestSizeGuard::reject()
{
    m_rejected = true;
    // From here this guard decides when the connection ends.
    if (ConnectionWatch *watch = ConnectionWatch::of(m_socket))
        watch->release();
    // Detach the HTTP parser for good; from here on this guard owns the
    // connection's input.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    connect(m_socket, &QTcpSocket::readyRead, this, &RequestSizeGuard::onReadyRead);
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    m_drained = m_socket->readAll().size();
    m_socket->write(m_rejection);
    QTimer::singleShot(drainMilliseconds, m_socket, [socket = m_socket] { socket->disconnectFromHost(); });
    // A client that does not read the answer does not keep the connection.
    QTimer::singleShot(2 * drainMilliseconds, m_socket, [socket = m_socket] { socket->abort(); });
}
