list(APPEND TOVANA_CORE_SOURCES
    platform/clock.h platform/clock.cpp
    platform/applicationlifecycle.h platform/applicationlifecycle.cpp
    platform/storageerror.h
    platform/securecredentialstore.h
    platform/keychaincredentialstore.h platform/keychaincredentialstore.cpp
    platform/preferencesstore.h
    platform/settingspreferencesstore.h platform/settingspreferencesstore.cpp
    platform/windowhost.h
    platform/quickwindowhost.h platform/quickwindowhost.cpp
    platform/trayicon.h
    platform/systemtrayicon.h platform/systemtrayicon.cpp
    platform/linkreceiver.h
    platform/localsocketlinkreceiver.h platform/localsocketlinkreceiver.cpp
    platform/urllauncher.h
    platform/desktopurllauncher.h platform/desktopurllauncher.cpp
    platform/desktopnotifications.h
    platform/freedesktopnotifications.h platform/freedesktopnotifications.cpp
    platform/clipboard.h
    platform/systemclipboard.h platform/systemclipboard.cpp
    platform/systemresume.h
    platform/logindsystemresume.h platform/logindsystemresume.cpp
    platform/networkreachability.h
    platform/systemnetworkreachability.h platform/systemnetworkreachability.cpp
)
