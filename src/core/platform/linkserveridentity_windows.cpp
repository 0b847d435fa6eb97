#include "platform/linkserveridentity.h"

#include <QLocalSocket>
#include <memory>
#include <qt_windows.h>
#include <sddl.h>

using namespace Qt::StringLiterals;

namespace
{
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The user a process runs as, as its token's user record; empty when it cannot be read.
QByteArray tokenUserOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return {};
    }
    const OwnedHandle ownedToken(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray user(qsizetype(size), Qt::Uninitialized);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
        return {};
    }
    return user;
}

PSID sidOf(QByteArray &tokenUser)
{
    return reinterpret_cast<TOKEN_USER *>(tokenUser.data())->User.Sid;
}
}

// Pipe names are one namespace for the whole machine: the user's SID keeps
// each person's client apart (QLocalServer limits access to that user).
QString LinkServerIdentity::serverName()
{
    QByteArray user = tokenUserOf(GetCurrentProcess());
    wchar_t *text = nullptr;
    if (user.isEmpty() || !ConvertSidToStringSidW(sidOf(user), &text)) {
        return u"tovana-links"_s;
    }
    const QString name = u"tovana-links-"_s + QString::fromWCharArray(text);
    LocalFree(text);
    return name;
}

// Anyone may create a pipe of any free name, with any access rights: the
// server's process must run as this user too.
bool LinkServerIdentity::peerIsThisUser(const QLocalSocket &socket)
{
    ULONG serverProcessId = 0;
    if (!GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &serverProcessId)) {
        return false;
    }
    const OwnedHandle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverProcessId));
    if (!server) {
        return false;
    }
    QByteArray theirs = tokenUserOf(server.get());
    QByteArray ours = tokenUserOf(GetCurrentProcess());
    return !theirs.isEmpty() && !ours.isEmpty() && EqualSid(sidOf(theirs), sidOf(ours));
}
