#pragma once

#include "platform/platformservices.h"

// The real services of the platform this build is for. Most are the same
// everywhere (systemplatformservices.cpp); `links` is the process's link
// receiver, made before anything else to keep one client per user.
[[nodiscard]] PlatformServices systemPlatformServices(LinkReceiver *links);

// What each platform brings itself (systemplatformservices_<platform>.cpp):
// its desktop notifications and its wake-up reports, after the rest is made.
void addNativeServices(PlatformServices &services);
