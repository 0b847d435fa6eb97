#include "http/connectionwatch.h"

#include <QTcpSocket>

ConnectionWatch::ConnectionWatch(QTcpSocket *socket, const ConnectionLimits &limits, QByteArray timeoutAnswer)
    : QObject(socket)
    , m_socket(socket)
    , m_limits(limits)
    , m_timeoutAnswer(std::move(timeoutAnswer))
{
    setObjectName(QStringLiteral("ConnectionWatch"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionWatch::expire);
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionWatch::onReadyRead);
    rearm();
}

ConnectionWatch *ConnectionWatch::of(QTcpSocket *socket)
{
    return socket ? socket->findChild<ConnectionWatch *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ConnectionWatch::onReadyRead()
{
    // Runs before the HTTP parser, so what is available is exactly what
    // arrived since the parser last read.
    m_framer.feed(m_socket->peek(m_socket->bytesAvailable()));
    rearm();
}

void ConnectionWatch::answered()
{
    ++m_answered;
    rearm();
}

void ConnectionWatch::release()
{
    m_released = true;
    m_timer.stop();
}

bool ConnectionWatch::isIdle() const
{
    return !m_released && m_framer.phase() == RequestFramer::Phase::Between && m_answered == m_framer.headsSeen();
}

void ConnectionWatch::closeGently()
{
    if (m_closing)
        return;
    m_closing = true;
    m_released = true;
    // Whatever else the peer sends is read and dropped, so that it does not
    // reach the parser as another request.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    connect(m_socket, &QTcpSocket::readyRead, m_socket, [socket = m_socket] { socket->readAll(); });
    m_timer.stop();
    QTimer::singleShot(m_limits.lingerTimeout, m_socket, [socket = m_socket] { socket->abort(); });
    m_socket->disconnectFromHost();
}

void ConnectionWatch::rearm()
{
    if (m_released)
        return;
    const qint64 seen = m_framer.headsSeen();
    const auto at = std::make_tuple(m_framer.phase(), seen, m_answered);
    if (at == m_armedAt)
        return;

    Deadline deadline = Deadline::Idle;
    if (m_framer.lost() || m_framer.phase() == RequestFramer::Phase::Body)
        deadline = Deadline::Body;
    else if (m_framer.phase() == RequestFramer::Phase::Head)
        deadline = Deadline::Head;
    else if (m_answered < seen)
        deadline = Deadline::None; // an answer is being worked on
    // A fresh connection owes its first request head; only a connection that
    // has been answered can be idle.
    else if (seen == 0)
        deadline = Deadline::Head;

    // A deadline runs from the start of its stretch, not from the latest
    // byte; the first head's runs from connecting.
    const bool sameHead = deadline == Deadline::Head && m_deadline == Deadline::Head && std::get<1>(m_armedAt) == seen;
    m_armedAt = at;
    m_deadline = deadline;
    if (sameHead)
        return;
    switch (deadline) {
    case Deadline::None:
        m_timer.stop();
        break;
    case Deadline::Head:
        m_timer.start(m_limits.headerTimeout);
        break;
    case Deadline::Body:
        m_timer.start(m_limits.bodyTimeout);
        break;
    case Deadline::Idle:
        m_timer.start(m_limits.idleTimeout);
        break;
    }
}

void ConnectionWatch::expire()
{
    // A request that stopped halfway is told why the connection ends; a
    // connection that never sent anything, or sat idle, just ends.
    const bool midRequest = m_framer.lost() || m_framer.phase() != RequestFramer::Phase::Between;
    if (midRequest && m_answered == m_framer.headsSeen() - (m_framer.phase() == RequestFramer::Phase::Body ? 1 : 0))
        m_socket->write(m_timeoutAnswer);
    closeGently();
}
