/*
 * Assembles the services the client runs on: those the platforms share are made here, then
 * addNativeServices() adds the platform's own. The caller owns the returned bundle and, through
 * it, everything but the link receiver.
 */
#include "platform/systemplatformservices.h"

#include "platform/applicationlifecycle.h"
#include "platform/clock.h"
#include "platform/desktopnotifications.h"
#include "platform/desktopurllauncher.h"
#include "platform/keychaincredentialstore.h"
#include "platform/settingspreferencesstore.h"
#include "platform/systemclipboard.h"
#include "platform/systemnetworkreachability.h"
#include "platform/systemresume.h"
#include "platform/systemtrayicon.h"

using namespace Qt::StringLiterals;

std::unique_ptr<SecureCredentialStore> systemCredentialStore()
{
    return nativeCredentialStore(std::make_unique<KeychainCredentialStore>(u"tovana"_s));
}

PlatformServices systemPlatformServices(LinkReceiver *links)
{
    PlatformServices services;
    services.credentialStore = systemCredentialStore();
    services.preferences = std::make_unique<SettingsPreferencesStore>();
    services.clock = std::make_unique<SystemClock>();
    services.urlLauncher = std::make_unique<DesktopUrlLauncher>();
    services.lifecycle = std::make_unique<GuiApplicationLifecycle>();
    // Borrowed, so the receiver must outlive every use made of it through the bundle.
    services.links = links;
    services.trayIcon = std::make_unique<SystemTrayIcon>();
    services.clipboard = std::make_unique<SystemClipboard>();
    services.networkReachability = std::make_unique<SystemNetworkReachability>();
    // Has to follow the tray icon: on Windows the notifications are given services.trayIcon.get(),
    // which would still be null any earlier.
    addNativeServices(services);
    return services;
}
