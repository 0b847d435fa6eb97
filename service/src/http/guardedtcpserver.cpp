#include "http/guardedtcpserver.h"

#include "http/connectionwatch.h"
#include "http/requestsizeguard.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTransport, "tovana.service.transport", QtWarningMsg)

namespace
{

// Descriptors kept free for the database, its journal and the occasional
// refused connection, so that accepting never runs into the limit.
constexpr rlim_t reservedDescriptors = 64;
constexpr int acceptPauseMilliseconds = 250;

int cappedByDescriptors(int wanted)
{
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    const rlim_t room = limit.rlim_cur > 2 * reservedDescriptors ? limit.rlim_cur - reservedDescriptors : limit.rlim_cur / 2;
    return int(std::min<rlim_t>(rlim_t(wanted), room));
}

} // namespace

GuardedTcpServer::GuardedTcpServer(const ConnectionLimits &limits, qint64 requestLimit, TransportAnswers answers, QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
    , m_maxConnections(std::max(1, cappedByDescriptors(limits.maxConnections)))
    , m_requestLimit(requestLimit)
    , m_answers(std::move(answers))
{
    setListenBacklogSize(limits.listenBacklog);
    // Qt's own queue of accepted sockets must not hold them back: the cap
    // here is what counts.
    setMaxPendingConnections(std::max(m_maxConnections, 30));
    m_resume.setSingleShot(true);
    m_resume.setInterval(acceptPauseMilliseconds);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        if (!m_stopping)
            resumeAccepting();
    });
    connect(this, &QTcpServer::acceptError, this, &GuardedTcpServer::onAcceptError);
}

QList<QTcpSocket *> GuardedTcpServer::connections() const
{
    QList<QTcpSocket *> sockets;
    for (QObject *object : m_connections)
        sockets.append(static_cast<QTcpSocket *>(object));
    return sockets;
}

void GuardedTcpServer::incomingConnection(qintptr socketDescriptor)
{
    if (m_stopping || m_connections.size() >= m_maxConnections) {
        refuse(socketDescriptor);
        return;
    }
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        ::close(int(socketDescriptor));
        return;
    }
    m_connections.append(socket);
    connect(socket, &QObject::destroyed, this, &GuardedTcpServer::forget);
    new ConnectionWatch(socket, m_limits, m_answers.timedOut);
    new RequestSizeGuard(socket, m_requestLimit, m_answers.tooLarge);
    addPendingConnection(socket);
}

void GuardedTcpServer::refuse(qintptr socketDescriptor)
{
    // Said once, without waiting: a refused connection must not cost a
    // descriptor beyond this moment.
    const int fd = int(socketDescriptor);
    [[maybe_unused]] const auto sent = ::send(fd, m_answers.busy.constData(), size_t(m_answers.busy.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

void GuardedTcpServer::forget(QObject *socket)
{
    m_connections.removeOne(socket);
    if (m_stopping && m_connections.isEmpty())
        Q_EMIT drained();
}

void GuardedTcpServer::onAcceptError(QAbstractSocket::SocketError error)
{
    qCWarning(lcTransport) << "cannot accept a connection:" << error << errorString();
    // Qt stops accepting on such an error; try again shortly, the
    // descriptors may be back by then.
    if (!m_stopping)
        m_resume.start();
}

void GuardedTcpServer::stopAccepting()
{
    m_stopping = true;
    m_resume.stop();
    close();
    if (m_connections.isEmpty())
        Q_EMIT drained();
}
