/*
 * Adds the Linux notifications and wake-up reports to the bundle; neither depends on the tray icon
 * here.
 */
#include "platform/freedesktopnotifications.h"
#include "platform/logindsystemresume.h"
#include "platform/systemplatformservices.h"

void addNativeServices(PlatformServices &services)
{
    services.notifications = std::make_unique<FreedesktopNotifications>();
    services.systemResume = std::make_unique<LogindSystemResume>();
}
