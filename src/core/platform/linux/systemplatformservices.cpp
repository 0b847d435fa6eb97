/*
 * Picks the Linux implementations of the platform services: the credential store depends on the
 * desktop session, the other three do not.
 */
#include "platform/systemplatformservices.h"

#include "platform/linux/freedesktopnotifications.h"
#include "platform/linux/logindsystemresume.h"
#include "platform/linux/secretservicecredentialstore.h"
#include "platform/linux/xdgautostart.h"

#include <QCoreApplication>

std::unique_ptr<SecureCredentialStore> nativeCredentialStore(std::unique_ptr<KeychainCredentialStore> keychain)
{
    if (!SecretServiceCredentialStore::libraryUsesSecretService()) {
        return keychain;
    }
    // The wrapper takes ownership of the keychain store and still uses it for single reads, writes
    // and removals.
    return std::make_unique<SecretServiceCredentialStore>(std::move(keychain), QDBusConnection::sessionBus());
}

void keepPlatformLog()
{
}

void nameProcess()
{
    // The desktop entry's name and the window's class do this here.
}

void addNativeServices(PlatformServices &services)
{
    services.notifications = std::make_unique<FreedesktopNotifications>();
    services.systemResume = std::make_unique<LogindSystemResume>();
    // The path is known only once the application object exists, so that must be created first.
    services.launchAtLogin = std::make_unique<XdgAutostart>(QCoreApplication::applicationFilePath());
}
