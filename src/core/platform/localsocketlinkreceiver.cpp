#include "platform/localsocketlinkreceiver.h"

#include "logging/logcategories.h"
#include "platform/linkserveridentity.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QThread>
#include <QTimer>
#include <optional>

using namespace Qt::StringLiterals;

namespace
{
constexpr int handOverTimeoutMs = 3000;
// The running client answers from its event loop, which may be busy a while
// during its own start-up; a hand-over that gives up too early reports a
// refusal for a link that is delivered after all.
constexpr int acknowledgementTimeoutMs = 10000;
constexpr auto acknowledgement = "ok\n";
// Between the link and the token; neither a link's encoded form nor a token holds one.
constexpr char tokenSeparator = '\t';
// The whole line of a request to quit: no link has this form.
constexpr auto quitLine = "quit";

struct Request {
    QUrl link; // empty: a request for the window
    QString activationToken;
    bool quit = false;
};

// One line without its end; nothing unless every part is as a sender writes it.
std::optional<Request> parseLine(const QByteArray &line)
{
    if (line == quitLine) {
        Request request;
        request.quit = true;
        return request;
    }
    const qsizetype separator = line.indexOf(tokenSeparator);
    const QByteArray linkText = separator < 0 ? line : line.first(separator);
    Request request;
    if (separator >= 0) {
        request.activationToken = QString::fromLatin1(line.sliced(separator + 1));
        if (!ActivationToken::isWellFormed(request.activationToken)) {
            return std::nullopt;
        }
    }
    if (linkText.isEmpty()) {
        return request;
    }
    if (linkText.size() > LocalSocketLinkReceiver::maxLinkBytes) {
        return std::nullopt;
    }
    request.link = QUrl::fromEncoded(linkText, QUrl::StrictMode);
    if (!request.link.isValid() || request.link.scheme() != u"mingjiujiu"_s) {
        return std::nullopt;
    }
    return request;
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

LocalSocketLinkReceiver::HandOver LocalSocketLinkReceiver::handOver(const QString &serverName, const QUrl &link, const QString &activationToken)
{
    const QByteArray text = link.toString(QUrl::FullyEncoded).toUtf8();
    if (text.size() > maxLinkBytes || text.contains('\n') || text.contains(tokenSeparator)
        || (!activationToken.isEmpty() && !ActivationToken::isWellFormed(activationToken))) {
        // Still asked whether anyone listens: without a receiver this start is the client.
        return isRunning(serverName) ? HandOver::Refused : HandOver::NoReceiver;
    }
    const HandOver result = send(serverName, activationToken.isEmpty() ? text : text + tokenSeparator + activationToken.toLatin1());
    // A client from before activation tokens closes the connection on a line
    // that carries one, without a word; the line without it, it takes.
    if (result == HandOver::Refused && !activationToken.isEmpty()) {
        return send(serverName, text);
    }
    return result;
}

bool LocalSocketLinkReceiver::isRunning(const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    return socket.waitForConnected(handOverTimeoutMs);
}

LocalSocketLinkReceiver::HandOver LocalSocketLinkReceiver::askToQuit(const QString &serverName, int timeoutMs)
{
    const HandOver result = send(serverName, quitLine);
    if (result != HandOver::Delivered) {
        return result;
    }
    // Delivered once the client has stopped listening on its way out.
    QDeadlineTimer deadline(timeoutMs);
    while (isRunning(serverName)) {
        if (deadline.hasExpired()) {
            return HandOver::Refused;
        }
        QThread::msleep(100);
    }
    return HandOver::Delivered;
}

LocalSocketLinkReceiver::HandOver LocalSocketLinkReceiver::send(const QString &serverName, const QByteArray &line)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(handOverTimeoutMs)) {
        return HandOver::NoReceiver;
    }
    if (!LinkServerIdentity::peerIsThisUser(socket)) {
        qCWarning(lcLinks) << "the link server" << serverName << "belongs to another user; nothing is handed to it";
        return HandOver::Refused;
    }
    socket.write(line + '\n');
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
    if (isRunning(serverName)) {
        return false;
    }
    // Whatever else is there was left behind by a process that ended without closing it.
    QLocalServer::removeServer(serverName);
    return m_server.listen(serverName);
}

void LocalSocketLinkReceiver::close()
{
    m_server.close();
}

void LocalSocketLinkReceiver::deliver(const QUrl &link, const QString &activationToken)
{
    if (!link.isValid()) {
        return;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&LinkReceiver::linkReceived))) {
        Q_EMIT linkReceived(link, activationToken);
        return;
    }
    // Nobody takes links yet (the client is still loading its session): the
    // sender has been told the link arrived, so keep it until someone does.
    if (m_waiting.size() == maxWaitingLinks) {
        m_waiting.removeFirst();
    }
    m_waiting.append({link, activationToken});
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
    for (const WaitingLink &waiting : std::exchange(m_waiting, {})) {
        deliver(waiting.link, waiting.activationToken);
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
                if (socket->bytesAvailable() >= maxLineBytes) {
                    socket->abort();
                }
                return;
            }
            // A longer line comes out cut short, without its end.
            const QByteArray line = socket->readLine(maxLineBytes + 1);
            const std::optional<Request> request = line.endsWith('\n') ? parseLine(line.chopped(1)) : std::nullopt;
            if (!request) {
                socket->abort();
                return;
            }
            socket->write(acknowledgement);
            socket->disconnectFromServer();
            if (request->quit) {
                Q_EMIT quitRequested();
            } else if (request->link.isEmpty()) {
                Q_EMIT activationRequested(request->activationToken);
            } else {
                deliver(request->link, request->activationToken);
            }
        });
    }
}
