#include "platform/systemplatformservices.h"

#include "logging/filelog.h"
#include "platform/keychaincredentialstore.h"
#include "platform/trayicon.h"
#include "platform/windows/windowslinkscheme.h"
#include "platform/windows/windowsnotifications.h"
#include "platform/windows/windowsrunkey.h"
#include "platform/windows/windowssystemresume.h"

#include <QCoreApplication>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

// The credential manager answers each read at once; the keychain library's reads in turn are enough.
std::unique_ptr<SecureCredentialStore> nativeCredentialStore(std::unique_ptr<KeychainCredentialStore> keychain)
{
    return keychain;
}

void keepPlatformLog()
{
    installFileLog(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/tovana/logs"_s);
}

void nameProcess()
{
    WindowsNotifications::adoptProcessIdentity();
}

void addNativeServices(PlatformServices &services)
{
    // Links reach whichever copy registered last; this one, from now on.
    WindowsLinkScheme::ensureRegistered(QCoreApplication::applicationFilePath());
    // Where toasts cannot be shown, the tray icon's balloons stand in.
    services.notifications = std::make_unique<WindowsNotifications>(services.trayIcon.get());
    services.systemResume = std::make_unique<WindowsSystemResume>();
    services.launchAtLogin = std::make_unique<WindowsRunKey>(QCoreApplication::applicationFilePath());
}
