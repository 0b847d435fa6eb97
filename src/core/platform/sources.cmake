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
        platform/windows/systemplatformservices.cpp
        platform/windows/linkserveridentity.cpp
        platform/windows/schemehandlerquery.cpp
        platform/windows/windowsregisteredcommand.h platform/windows/windowsregisteredcommand.cpp
        platform/windows/windowslinkscheme.h platform/windows/windowslinkscheme.cpp
        platform/windows/windowssystemresume.h platform/windows/windowssystemresume.cpp
        platform/windows/windowsrunkey.h platform/windows/windowsrunkey.cpp
        platform/windows/windowstoastapi.h platform/windows/windowsnotifications.h platform/windows/windowsnotifications.cpp
        platform/windows/windowstoastxml.h platform/windows/windowstoastxml.cpp
        platform/windows/windowscomobject.h
        platform/windows/windowstoastevents.h platform/windows/windowstoastevents.cpp
        platform/windows/windowstoastruntime.h platform/windows/windowstoastruntime.cpp
        platform/windows/windowstoastactivator.h platform/windows/windowstoastactivator.cpp
    )
else()
    list(APPEND TOVANA_CORE_SOURCES
        platform/linux/systemplatformservices.cpp
        platform/linux/linkserveridentity.cpp
        platform/linux/schemehandlerquery.cpp
        platform/linux/freedesktopnotifications.h platform/linux/freedesktopnotifications.cpp
        platform/linux/logindsystemresume.h platform/linux/logindsystemresume.cpp
        platform/linux/xdgautostart.h platform/linux/xdgautostart.cpp
        platform/linux/secretservicecredentialstore.h platform/linux/secretservicecredentialstore.cpp
    )
endif()
