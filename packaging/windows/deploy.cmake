# Runs at install time (cmake --install, and CPack's staging for the
# installer): puts beside tovana.exe everything it loads at run time, so that
# the folder runs as it is on a Windows machine without Qt: the QML modules the
# screens import, the Qt plugins, every DLL those and the executable link
# (Qt's, qtkeychain's, MinGW's runtime) and a qt.conf; release.cmake adds the
# licences of what is shipped. The work windeployqt does for native Windows builds, done here
# with the cross toolchain's objdump and the host's qmlimportscanner.
#
# Set by the install rule in release.cmake: TOVANA_DEPLOY_SDK (the Qt SDK for
# Windows), TOVANA_DEPLOY_SCANNER (qmlimportscanner), TOVANA_DEPLOY_QML_ROOT
# (the screens' sources), TOVANA_DEPLOY_OBJDUMP, TOVANA_DEPLOY_RUNTIME_DIRS
# (where MinGW's runtime DLLs are), TOVANA_DEPLOY_STRIP (the cross strip).

set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# Plugins the client needs that no import names: the platform, Widgets' style
# for the tray's menu, the icon formats (the tray icon is an .ico) and TLS.
set(plugins
    platforms/qwindows.dll
    styles/qwindowsvistastyle.dll
    imageformats/qico.dll imageformats/qgif.dll imageformats/qjpeg.dll
    tls/qschannelbackend.dll)

# The client sets the Material style before any QML loads; the other styles
# the Controls module can import are never used.
set(unused_module_pattern "^QtQuick\\.Controls\\.(Fusion|Imagine|Universal|Windows|macOS|iOS)(\\.impl)?$|^QtQuick\\.NativeStyle$")

set(dlls_to_scan "${destination}/tovana.exe")

# QML modules: what the scanner finds imported, files of each module's own
# folder (a nested folder is a module of its own, listed separately).
execute_process(
    COMMAND "${TOVANA_DEPLOY_SCANNER}" -rootPath "${TOVANA_DEPLOY_QML_ROOT}" -importPath "${TOVANA_DEPLOY_SDK}/qml"
    OUTPUT_VARIABLE imports
    COMMAND_ERROR_IS_FATAL ANY)
string(JSON import_count LENGTH "${imports}")
math(EXPR last_import "${import_count} - 1")
foreach(index RANGE ${last_import})
    string(JSON name GET "${imports}" ${index} name)
    string(JSON relative ERROR_VARIABLE no_path GET "${imports}" ${index} relativePath)
    if(no_path OR name MATCHES "${unused_module_pattern}")
        # No path: the client's own module, built into the executable.
        continue()
    endif()
    file(GLOB module_files LIST_DIRECTORIES false "${TOVANA_DEPLOY_SDK}/qml/${relative}/*")
    list(FILTER module_files EXCLUDE REGEX "\\.qmltypes$")
    file(INSTALL ${module_files} DESTINATION "${destination}/qml/${relative}")
    list(FILTER module_files INCLUDE REGEX "\\.dll$")
    foreach(plugin ${module_files})
        get_filename_component(plugin_name "${plugin}" NAME)
        list(APPEND dlls_to_scan "${destination}/qml/${relative}/${plugin_name}")
    endforeach()
endforeach()

foreach(plugin ${plugins})
    get_filename_component(folder "${plugin}" DIRECTORY)
    file(INSTALL "${TOVANA_DEPLOY_SDK}/plugins/${plugin}" DESTINATION "${destination}/plugins/${folder}")
    list(APPEND dlls_to_scan "${destination}/plugins/${plugin}")
endforeach()

# Every DLL linked, transitively, that the SDK or MinGW provides; the rest
# (kernel32.dll and the like) are Windows' own. Debian's MinGW runtime comes
# with its symbol tables (libstdc++ is 23 MB, 2 MB without); Qt's DLLs ship
# as the SDK has them.
set(search_dirs "${TOVANA_DEPLOY_SDK}/bin" ${TOVANA_DEPLOY_RUNTIME_DIRS})
set(deployed_dlls)
while(dlls_to_scan)
    list(POP_FRONT dlls_to_scan binary)
    execute_process(COMMAND "${TOVANA_DEPLOY_OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" linked "${headers}")
    foreach(entry ${linked})
        string(REPLACE "DLL Name: " "" dll "${entry}")
        string(TOLOWER "${dll}" key)
        # IN_LIST needs a policy that install scripts do not set.
        list(FIND deployed_dlls "${key}" seen)
        if(NOT seen EQUAL -1)
            continue()
        endif()
        list(APPEND deployed_dlls "${key}")
        foreach(dir ${search_dirs})
            if(EXISTS "${dir}/${dll}")
                file(INSTALL "${dir}/${dll}" DESTINATION "${destination}")
                if(NOT dir STREQUAL "${TOVANA_DEPLOY_SDK}/bin")
                    execute_process(COMMAND "${TOVANA_DEPLOY_STRIP}" "${destination}/${dll}" COMMAND_ERROR_IS_FATAL ANY)
                endif()
                list(APPEND dlls_to_scan "${destination}/${dll}")
                break()
            endif()
        endforeach()
    endforeach()
endwhile()

# Qt looks for its plugins and QML modules relative to Qt6Core.dll's folder
# unless told otherwise.
file(WRITE "${destination}/qt.conf" "[Paths]\nPrefix=.\nPlugins=plugins\nQmlImports=qml\n")
