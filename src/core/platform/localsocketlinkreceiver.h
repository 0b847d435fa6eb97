#pragma once

#include "platform/activationtoken.h"
#include "platform/linkreceiver.h"

#include <QLocalServer>

// Keeps the client to one process per user. The first process listens on a
// user-only local socket (a named pipe on Windows); a later one hands its link
// over, only to a server of the same user, and exits. Each connection carries
// one line: a mingjiujiu link of at most maxLinkBytes, or nothing at all to ask
// for the window, then optionally a tab and the activation token the later
// process was started with; or "quit" alone, the uninstaller's request that
// the client end. The receiver answers "ok\n" once it has acted on
// the line and closes the connection without a word on anything else. Lines
// without a token are what senders before tokens send, and stay valid.
class LocalSocketLinkReceiver final : public LinkReceiver
{
    Q_OBJECT

public:
    static constexpr qsizetype maxLinkBytes = 8 * 1024;
    // The link, the tab, the token and the line's end.
    static constexpr qsizetype maxLineBytes = maxLinkBytes + 1 + ActivationToken::maxLength + 1;

    explicit LocalSocketLinkReceiver(QObject *parent = nullptr);

    // The per-user name (LinkServerIdentity): the user's runtime directory on
    // Linux, a pipe name with the user's SID on Windows.
    [[nodiscard]] static QString defaultServerName();

    enum class HandOver { Delivered, Refused, NoReceiver };

    // Sends a link, or with an empty link a request for the window, to the
    // process listening on serverName, with the activation token if one is
    // given (to a client from before tokens, without it). Refused without
    // sending anything when the link is too long or the token not well-formed.
    static HandOver handOver(const QString &serverName, const QUrl &link, const QString &activationToken = QString());
    // Whether a process listens on serverName, asking it for nothing.
    [[nodiscard]] static bool isRunning(const QString &serverName);
    // Asks the process listening on serverName to quit and waits, up to
    // `timeoutMs`, until it no longer listens. Delivered once it is gone.
    static constexpr int quitTimeoutMs = 10000;
    static HandOver askToQuit(const QString &serverName, int timeoutMs = quitTimeoutMs);

    // Starts listening, in place of a socket left behind; false when another
    // process listens on serverName or the socket cannot be made.
    bool listen(const QString &serverName);
    // Stops listening, so that a process started after this one takes over.
    void close();

    // Delivers a link as if it had been handed over. Links that arrive before
    // anything is connected to linkReceived are kept (the latest
    // maxWaitingLinks) and delivered once something is.
    void deliver(const QUrl &link, const QString &activationToken);

Q_SIGNALS:
    // A later process was started without a link: the person wants the window.
    void activationRequested(const QString &activationToken);
    // The uninstaller wants the client to end.
    void quitRequested();

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    static constexpr qsizetype maxWaitingLinks = 16;

    struct WaitingLink {
        QUrl link;
        QString activationToken;
    };

    // One line to the process listening on serverName, and its acknowledgement.
    static HandOver send(const QString &serverName, const QByteArray &line);
    void accept();
    void deliverWaiting();

    QLocalServer m_server;
    QList<WaitingLink> m_waiting;
};
