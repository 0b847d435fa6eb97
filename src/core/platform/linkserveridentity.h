#pragma once

#include <QString>

class QLocalSocket;

// Who the client's link server is, per platform: the name this user's running
// client listens on, and whether the process at the other end of a connection
// to that name really runs as this user. A link carries an authorization
// request, so it is only handed to a server the person's own account set up.
namespace LinkServerIdentity
{
[[nodiscard]] QString serverName();
#ifdef Q_OS_WIN
// The random part of the pipe's name, made at the first start and kept in
// this user's registry, where no other user reads it; empty when it cannot be kept.
[[nodiscard]] QString pipeSecret();
#endif
[[nodiscard]] bool peerIsThisUser(const QLocalSocket &socket);
}
