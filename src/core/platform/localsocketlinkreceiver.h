#pragma once

#include "platform/linkreceiver.h"

#include <QLocalServer>

// Keeps the client to one process per user. The first process listens on a
// user-only local socket (a named pipe on Windows); a later one hands its link
// over, only to a server of the same user, and exits. Each
// connection carries one line of at most maxLinkBytes: a mingjiujiu link, or
// nothing at all to ask for the window. The receiver answers "ok\n" once it has
// acted on the line and closes the connection without a word on anything else.
class LocalSocketLinkReceiver final : public LinkReceiver
{
    Q_OBJECT

public:
    static constexpr qsizetype maxLinkBytes = 8 * 1024;

    explicit LocalSocketLinkReceiver(QObject *parent = nullptr);

    // The per-user name (LinkServerIdentity): the user's runtime directory on
    // Linux, a pipe name with the user's SID on Windows.
    [[nodiscard]] static QString defaultServerName();

    enum class HandOver { Delivered, Refused, NoReceiver };

    // Sends a link, or with an empty link a request for the window, to the
    // process listening on serverName.
    static HandOver handOver(const QString &serverName, const QUrl &link);

    // Starts listening, in place of a socket left behind; false when another
    // process listens on serverName or the socket cannot be made.
    bool listen(const QString &serverName);

    // Delivers a link this process was started with, as if it had been handed
    // over. Links that arrive before anything is connected to linkReceived are
    // kept (the latest maxWaitingLinks) and delivered once something is.
    void deliver(const QUrl &link);

Q_SIGNALS:
    // A later process was started without a link: the person wants the window.
    void activationRequested();

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    static constexpr qsizetype maxWaitingLinks = 16;

    void accept();
    void deliverWaiting();

    QLocalServer m_server;
    QList<QUrl> m_waiting;
};
