# What a release of the client is: the version both programs report, the
# files a desktop needs beside the programs, and the Debian package.
include(GNUInstallDirs)

# Both programs answer --version with the project's version.
target_compile_definitions(tovana PRIVATE TOVANA_VERSION="${PROJECT_VERSION}")
if(TARGET tovana-service)
    target_compile_definitions(tovana-service PRIVATE TOVANA_VERSION="${PROJECT_VERSION}")
endif()

# The desktop entry and the 256 px icon are installed with the executable
# (src/CMakeLists.txt); here the smaller sizes, the vector and what software
# centres read.
foreach(size 16 24 32 48 64 128)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${size}/tovana.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/logo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME tovana.svg)
configure_file(${CMAKE_CURRENT_LIST_DIR}/com.mingjiujiu.Tovana.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/com.mingjiujiu.Tovana.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/com.mingjiujiu.Tovana.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# `cpack -G DEB` in the build folder makes tovana_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME tovana)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "鸣啾啾")
set(CPACK_PACKAGE_CONTACT "鸣啾啾 <support@mingjiujiu.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.mingjiujiu.com/")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "鸣啾啾 notification inbox for the desktop
The 鸣啾啾 desktop client (tovana) receives the notifications other
applications send to an account, shows them in a searchable inbox, raises
desktop notifications and handles mingjiujiu:// authorization links.
.
Also holds tovana-service, the self-hostable reference service.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries load at run time rather than link: the QML modules the
# screens import, the fonts the theme names, Qt's platform for Wayland
# sessions (without it the window runs through XWayland and cannot be brought
# forward by activation tokens), SQLite for the service's database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, fonts-noto-cjk, qt6-wayland, libqt6sql6-sqlite")
# Sign-in tokens live in the Secret Service; without one the client starts signed out.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | libkf5wallet-bin")
include(CPack)
