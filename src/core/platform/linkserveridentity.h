#pragma once

#include <QString>

class QLocalSocket;

// Who the client's link server is, per platform: the name this user's running
// client listens on, and whether the process at the other end of a connection
// to that name really runs as this user. The name is predictable, so a link
// (which carries an authorization request) is only handed to a server the
// person's own account set up.
namespace LinkServerIdentity
{
[[nodiscard]] QString serverName();
[[nodiscard]] bool peerIsThisUser(const QLocalSocket &socket);
}
