#include "platform/linkserveridentity.h"

#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Inside the user's runtime directory, which only the user can enter; without
// one, Qt's temporary directory, where anyone could have made the socket.
QString LinkServerIdentity::serverName()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? u"tovana-links"_s : runtime + u"/tovana-links"_s;
}

bool LinkServerIdentity::peerIsThisUser(const QLocalSocket &socket)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        return false;
    }
    return peer.uid == getuid();
}
