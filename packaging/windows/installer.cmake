# `cpack` in the Windows build folder makes tovana-<version>-win64.exe with
# NSIS (Debian's nsis package) from our own template, NSIS.template.in: a
# per-user installation, a Start-menu shortcut carrying the application
# identity, the mingjiujiu:// scheme, the toast activator's command and an
# uninstaller entry.
#
# The identity, the scheme and the activator's class are read from the client's sources, so the
# installer cannot drift from what the client registers at run time.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/core/platform/windows/windowsnotifications.h identity_line
     REGEX "applicationUserModelId = u\"[^\"]+\"")
string(REGEX REPLACE ".*applicationUserModelId = u\"([^\"]+)\".*" "\\1" CPACK_TOVANA_APP_USER_MODEL_ID "${identity_line}")
file(STRINGS ${PROJECT_SOURCE_DIR}/src/core/platform/windows/windowslinkscheme.cpp scheme_line
     REGEX "Software\\\\\\\\Classes\\\\\\\\[a-z]+\"")
string(REGEX REPLACE ".*Classes\\\\\\\\([a-z]+)\".*" "\\1" CPACK_TOVANA_LINK_SCHEME "${scheme_line}")
file(STRINGS ${PROJECT_SOURCE_DIR}/src/core/platform/windows/windowsnotifications.h activator_line
     REGEX "activatorClassId = u\"[^\"]+\"")
string(REGEX REPLACE ".*activatorClassId = u\"([^\"]+)\".*" "\\1" CPACK_TOVANA_ACTIVATOR_CLASS_ID "${activator_line}")
if(NOT CPACK_TOVANA_APP_USER_MODEL_ID MATCHES "^[A-Za-z0-9.]+$" OR NOT CPACK_TOVANA_LINK_SCHEME MATCHES "^[a-z]+$"
   OR NOT CPACK_TOVANA_ACTIVATOR_CLASS_ID MATCHES "^{[0-9a-f-]+}$")
    message(FATAL_ERROR "installer: the application identity, the link scheme or the activator's class was not found in the client's sources "
                        "(found '${CPACK_TOVANA_APP_USER_MODEL_ID}', '${CPACK_TOVANA_LINK_SCHEME}' and '${CPACK_TOVANA_ACTIVATOR_CLASS_ID}')")
endif()
set(CPACK_TOVANA_ICON ${PROJECT_SOURCE_DIR}/assets/tray_icon.ico)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME tovana)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "鸣啾啾")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.mingjiujiu.com/")
set(CPACK_PACKAGE_FILE_NAME tovana-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY tovana)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY tovana)
set(CPACK_NSIS_DISPLAY_NAME "鸣啾啾")
set(CPACK_STRIP_FILES ON)
# CPack looks for NSIS.template.in on the module path first.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
include(CPack)
