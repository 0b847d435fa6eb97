#include "platform/localsocketlinkreceiver.h"

#include "logging/logcategories.h"
#include "platform/linkserveridentity.h"

#include <QLocalSocket>
#include <QMetaMethod>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{
constexpr int handOverTimeoutMs = 3000;
// The running client answers from its event loop, which may be busy a while
// during its own start-up; a hand-over that gives up too early reports a
// refusal for a link that is delivered after all.
constexpr int acknowledgementTimeoutMs = 10000;
constexpr auto acknowledgement = "ok\n";

bool isListening(const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    return socket.waitForConnected(handOverTimeoutMs);
}
}

LocalSocketLinkReceiver::LocalSocketLinkReceiver(QObject *parent)
    : LinkReceiver(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &LocalSocketLinkReceiver::accept);
}

QString LocalSocketLinkReceiver::defaultServerName()
{
    return LinkServerIdentity::serverName();
}

LocalSocketLinkReceiver::HandOver LocalSocketLinkReceiver::handOver(const QString &serverName, const QUrl &link)
{
    const QByteArray text = link.toString(QUrl::FullyEncoded).toUtf8();
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(handOverTimeoutMs)) {
        return HandOver::NoReceiver;
    }
    if (!LinkServerIdentity::peerIsThisUser(socket)) {
        qCWarning(lcLinks) << "the link server" << serverName << "belongs to another user; nothing is handed to it";
        return HandOver::Refused;
    }
    if (text.size() > maxLinkBytes || text.contains('\n')) {
        return HandOver::Refused;
    }
    socket.write(text + '\n');
    QByteArray answer;
    while (socket.state() == QLocalSocket::ConnectedState && !answer.endsWith('\n') && socket.waitForReadyRead(acknowledgementTimeoutMs)) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer == acknowledgement ? HandOver::Delivered : HandOver::Refused;
}

bool LocalSocketLinkReceiver::listen(const QString &serverName)
{
    // With access options QLocalServer binds in a private directory and renames
    // the socket into place, which silently replaces the socket of a client that
    // still runs. So look first: a socket that accepts a connection is in use.
    if (isListening(serverName)) {
        return false;
    }
    // Whatever else is there was left behind by a process that ended without closing it.
    QLocalServer::removeServer(serverName);
    return m_server.listen(serverName);
}

void LocalSocketLinkReceiver::deliver(const QUrl &link)
{
    if (!link.isValid()) {
        return;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&LinkReceiver::linkReceived))) {
        Q_EMIT linkReceived(link);
        return;
    }
    // Nobody takes links yet (the client is still loading its session): the
    // sender has been told the link arrived, so keep it until someone does.
    if (m_waiting.size() == maxWaitingLinks) {
        m_waiting.removeFirst();
    }
    m_waiting.append(link);
}

void LocalSocketLinkReceiver::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&LinkReceiver::linkReceived) && !m_waiting.isEmpty()) {
        // Not from inside connect(): the new reader finishes setting itself up first.
        QMetaObject::invokeMethod(this, &LocalSocketLinkReceiver::deliverWaiting, Qt::QueuedConnection);
    }
}

void LocalSocketLinkReceiver::deliverWaiting()
{
    for (const QUrl &link : std::exchange(m_waiting, {})) {
        deliver(link);
    }
}

void LocalSocketLinkReceiver::accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never finishes its line does not keep the connection.
        QTimer::singleShot(handOverTimeoutMs, socket, &QLocalSocket::abort);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maxLinkBytes) {
                    socket->abort();
                }
                return;
            }
            const QByteArray line = socket->readLine(maxLinkBytes + 2);
            if (line == "\n") {
                socket->write(acknowledgement);
                socket->disconnectFromServer();
                Q_EMIT activationRequested();
                return;
            }
            const QUrl link = QUrl::fromEncoded(line.chopped(1), QUrl::StrictMode);
            if (!line.endsWith('\n') || !link.isValid() || link.scheme() != u"mingjiujiu"_s) {
                socket->abort();
                return;
            }
            socket->write(acknowledgement);
            socket->disconnectFromServer();
            deliver(link);
        });
    }
}
