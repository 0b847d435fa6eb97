#pragma once

#include <memory>

class ApplicationLifecycle;
class Clipboard;
class Clock;
class DesktopNotifications;
class LaunchAtLogin;
class LinkReceiver;
class NetworkReachability;
class PreferencesStore;
class SecureCredentialStore;
class SystemResume;
class TrayIcon;
class UrlLauncher;

// The operating-system services the client runs on: the real ones of the
// platform (systemPlatformServices) or the tests' stand-ins.
struct PlatformServices {
    // Out of line: whoever moves or drops the services needs no complete type.
    PlatformServices();
    PlatformServices(PlatformServices &&) noexcept;
    PlatformServices &operator=(PlatformServices &&) noexcept;
    ~PlatformServices();

    std::unique_ptr<SecureCredentialStore> credentialStore;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<UrlLauncher> urlLauncher;
    std::unique_ptr<ApplicationLifecycle> lifecycle;
    LinkReceiver *links = nullptr; // not owned
    // Made early but shown only once the first screen is drawn; on Windows the
    // notifications fall back to its balloons.
    std::unique_ptr<TrayIcon> trayIcon;
    std::unique_ptr<DesktopNotifications> notifications;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<SystemResume> systemResume;
    std::unique_ptr<NetworkReachability> networkReachability;
    std::unique_ptr<LaunchAtLogin> launchAtLogin;
};
