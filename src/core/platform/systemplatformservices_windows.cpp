#include "platform/systemplatformservices.h"
#include "platform/trayicon.h"
#include "platform/windowslinkscheme.h"
#include "platform/windowsnotifications.h"
#include "platform/windowssystemresume.h"

#include <QCoreApplication>

void addNativeServices(PlatformServices &services)
{
    // Links reach whichever copy registered last; this one, from now on.
    WindowsLinkScheme::ensureRegistered(QCoreApplication::applicationFilePath());
    // Where toasts cannot be shown, the tray icon's balloons stand in.
    services.notifications = std::make_unique<WindowsNotifications>(services.trayIcon.get());
    services.systemResume = std::make_unique<WindowsSystemResume>();
}
