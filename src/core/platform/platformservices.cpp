/*
 * Defines the bundle's construction, moves and destruction where the interfaces its unique_ptr
 * members own are complete types, which deleting them requires. A new owned service therefore
 * needs its header included here too.
 */
#include "platform/platformservices.h"

#include "platform/applicationlifecycle.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktopnotifications.h"
#include "platform/launchatlogin.h"
#include "platform/networkreachability.h"
#include "platform/preferencesstore.h"
#include "platform/securecredentialstore.h"
#include "platform/systemresume.h"
#include "platform/trayicon.h"
#include "platform/urllauncher.h"

PlatformServices::PlatformServices() = default;
PlatformServices::PlatformServices(PlatformServices &&) noexcept = default;
PlatformServices &PlatformServices::operator=(PlatformServices &&) noexcept = default;
PlatformServices::~PlatformServices() = default;
