list(APPEND TOVANA_CORE_SOURCES
    platform/clock.h platform/clock.cpp
    platform/applicationlifecycle.h platform/applicationlifecycle.cpp
    platform/storageerror.h
    platform/securecredentialstore.h platform/securecredentialstore.cpp
    platform/keychaincredentialstore.h platform/keychaincredentialstore.cpp
    platform/preferencesstore.h
    platform/settingspreferencesstore.h platform/settingspreferencesstore.cpp
    platform/windowhost.h
    platform/activationtoken.h platform/activationtoken.cpp
    platform/quickwindowhost.h platform/quickwindowhost.cpp
    platform/trayicon.h
    platform/systemtrayicon.h platform/systemtrayicon.cpp
    platform/linkreceiver.h
    platform/localsocketlinkreceiver.h platform/localsocketlinkreceiver.cpp
    platform/linkserveridentity.h
    platform/urllauncher.h
    platform/desktopurllauncher.h platform/desktopurllauncher.cpp
    platform/schemehandlerquery.h
    platform/desktopnotifications.h
    platform/clipboard.h
    platform/systemclipboard.h platform/systemclipboard.cpp
    platform/systemresume.h
    platform/networkreachability.h
    platform/launchatlogin.h
    platform/systemnetworkreachability.h platform/systemnetworkreachability.cpp
    platform/platformservices.h platform/platformservices.cpp
    platform/systemplatformservices.h platform/systemplatformservices.cpp
)

# Each platform's implementations of the interfaces above, side by side.
if(WIN32)
    list(APPEND TOVANA_CORE_SOURCES
        platform/systemplatformservices_windows.cpp
        platform/linkserveridentity_windows.cpp
        platform/schemehandlerquery_windows.cpp
        platform/windowsregisteredcommand.h platform/windowsregisteredcommand.cpp
        platform/windowslinkscheme.h platform/windowslinkscheme.cpp
        platform/windowssystemresume.h platform/windowssystemresume.cpp
        platform/windowsrunkey.h platform/windowsrunkey.cpp
        platform/windowstoastapi.h platform/windowsnotifications.h platform/windowsnotifications.cpp
        platform/windowstoastxml.h platform/windowstoastxml.cpp
        platform/windowscomobject.h
        platform/windowstoastevents.h platform/windowstoastevents.cpp
        platform/windowstoastruntime.h platform/windowstoastruntime.cpp
        platform/windowstoastactivator.h platform/windowstoastactivator.cpp
    )
else()
    list(APPEND TOVANA_CORE_SOURCES
        platform/systemplatformservices_linux.cpp
        platform/linkserveridentity_posix.cpp
        platform/schemehandlerquery_xdg.cpp
        platform/freedesktopnotifications.h platform/freedesktopnotifications.cpp
        platform/logindsystemresume.h platform/logindsystemresume.cpp
        platform/xdgautostart.h platform/xdgautostart.cpp
        platform/secretservicecredentialstore.h platform/secretservicecredentialstore.cpp
    )
endif()
