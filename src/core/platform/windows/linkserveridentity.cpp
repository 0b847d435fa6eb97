#include "platform/linkserveridentity.h"

#include "logging/logcategories.h"

#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSettings>
#include <algorithm>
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

const QString secretStore = u"HKEY_CURRENT_USER\\Software\\Tovana"_s;
const QString secretValue = u"LinkPipeSecret"_s;
constexpr qsizetype secretBytes = 16;

bool isWellFormedSecret(const QString &secret)
{
    return secret.size() == secretBytes * 2 && std::ranges::all_of(secret, [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); });
}

// Serialises the first starts of one user, which would otherwise each make a secret of their own.
class SecretLock
{
public:
    explicit SecretLock(const QString &sid)
        : m_mutex(CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>((u"Local\\tovana-link-secret-"_s + sid).utf16())))
    {
        if (m_mutex) {
            WaitForSingleObject(m_mutex.get(), 5000);
        }
    }
    ~SecretLock()
    {
        if (m_mutex) {
            ReleaseMutex(m_mutex.get());
        }
    }
    SecretLock(const SecretLock &) = delete;
    SecretLock &operator=(const SecretLock &) = delete;

private:
    OwnedHandle m_mutex;
};

QString sidText()
{
    QByteArray user = tokenUserOf(GetCurrentProcess());
    wchar_t *text = nullptr;
    if (user.isEmpty() || !ConvertSidToStringSidW(sidOf(user), &text)) {
        return {};
    }
    const QString sid = QString::fromWCharArray(text);
    LocalFree(text);
    return sid;
}
}

QString LinkServerIdentity::pipeSecret()
{
    const SecretLock lock(sidText());
    QSettings store(secretStore, QSettings::NativeFormat);
    const QString stored = store.value(secretValue).toString();
    if (isWellFormedSecret(stored)) {
        return stored;
    }
    QByteArray secret(secretBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(secret.begin(), secret.end());
    store.setValue(secretValue, QString::fromLatin1(secret.toHex()));
    store.sync();
    if (store.status() != QSettings::NoError) {
        qCWarning(lcLinks) << "the link pipe's secret cannot be kept:" << store.status();
        return {};
    }
    return QString::fromLatin1(secret.toHex());
}

// Pipe names are one namespace for the whole machine, and anyone may create
// a pipe of a free name first: the user's SID keeps each person's client
// apart, and a secret only this user can read from their own registry keeps
// another user from taking the name before the client starts (QLocalServer
// limits access to the pipe to this user, and hand-overs check who serves it).
QString LinkServerIdentity::serverName()
{
    const QString sid = sidText();
    const QString secret = pipeSecret();
    QString name = u"tovana-links"_s;
    for (const QString &part : {sid, secret}) {
        if (!part.isEmpty()) {
            name += u'-' + part;
        }
    }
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
