#pragma once

#include "platform/platformservices.h"

// The real services of the platform this build is for, each file of
// systemplatformservices_<platform>.cpp making its own. `links` is the
// process's link receiver, made before anything else to keep one client per user.
[[nodiscard]] PlatformServices systemPlatformServices(LinkReceiver *links);
