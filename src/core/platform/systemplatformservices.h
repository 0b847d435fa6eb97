#pragma once

#include "platform/platformservices.h"

#include <memory>

class KeychainCredentialStore;

// The real services of the platform this build is for. Most are the same
// everywhere (systemplatformservices.cpp); `links` is the process's link
// receiver, made before anything else to keep one client per user.
[[nodiscard]] PlatformServices systemPlatformServices(LinkReceiver *links);

// The store the session's secrets are kept in, as systemPlatformServices() makes it.
[[nodiscard]] std::unique_ptr<SecureCredentialStore> systemCredentialStore();

// The keyring as each platform reads it best (systemplatformservices_<platform>.cpp).
[[nodiscard]] std::unique_ptr<SecureCredentialStore> nativeCredentialStore(std::unique_ptr<KeychainCredentialStore> keychain);

// What each platform brings itself (systemplatformservices_<platform>.cpp):
// its desktop notifications and its wake-up reports, after the rest is made.
void addNativeServices(PlatformServices &services);

// Keeps the log where the platform's people look for it: on Windows, where
// a GUI program has no console, also in %LOCALAPPDATA%\tovana\logs (rotated);
// elsewhere standard error, which the session's journal keeps, is enough.
void keepPlatformLog();

// Names this process for the shell before any window exists, so that the
// taskbar groups its windows with the Start-menu shortcut and its pin
// (Windows: the notifications' AppUserModelID; elsewhere nothing).
void nameProcess();
