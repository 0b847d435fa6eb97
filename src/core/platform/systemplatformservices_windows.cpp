#include "platform/applicationlifecycle.h"
#include "platform/clock.h"
#include "platform/desktopurllauncher.h"
#include "platform/keychaincredentialstore.h"
#include "platform/settingspreferencesstore.h"
#include "platform/systemclipboard.h"
#include "platform/systemnetworkreachability.h"
#include "platform/systemplatformservices.h"
#include "platform/systemtrayicon.h"
#include "platform/windowslinkscheme.h"
#include "platform/windowsnotifications.h"
#include "platform/windowssystemresume.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

PlatformServices systemPlatformServices(LinkReceiver *links)
{
    // Links reach whichever copy registered last; this one, from now on.
    WindowsLinkScheme::ensureRegistered(QCoreApplication::applicationFilePath());

    PlatformServices services;
    services.credentialStore = std::make_unique<KeychainCredentialStore>(u"tovana"_s);
    services.preferences = std::make_unique<SettingsPreferencesStore>();
    services.clock = std::make_unique<SystemClock>();
    services.urlLauncher = std::make_unique<DesktopUrlLauncher>();
    services.lifecycle = std::make_unique<GuiApplicationLifecycle>();
    services.links = links;
    services.trayIcon = std::make_unique<SystemTrayIcon>();
    services.notifications = std::make_unique<WindowsNotifications>(services.trayIcon.get());
    services.clipboard = std::make_unique<SystemClipboard>();
    services.systemResume = std::make_unique<WindowsSystemResume>();
    services.networkReachability = std::make_unique<SystemNetworkReachability>();
    return services;
}
