# What a Windows release of the client is: tovana.exe with its icon and
# version, everything it loads beside it (deploy.cmake), the licences, and the
# installer made from that folder (installer.cmake).
target_compile_definitions(tovana PRIVATE TOVANA_VERSION="${PROJECT_VERSION}")
set(TOVANA_ICON ${PROJECT_SOURCE_DIR}/assets/tray_icon.ico)
set(TOVANA_MANIFEST ${PROJECT_BINARY_DIR}/tovana.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tovana.manifest.in ${TOVANA_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tovana.rc.in ${PROJECT_BINARY_DIR}/tovana.rc @ONLY)
target_sources(tovana PRIVATE ${PROJECT_BINARY_DIR}/tovana.rc)
set_target_properties(tovana PROPERTIES WIN32_EXECUTABLE ON)

install(TARGETS tovana RUNTIME DESTINATION .)

# MinGW's runtime DLLs (libstdc++, libgcc, winpthread) come from the compiler's own folders.
set(runtime_dirs)
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(dir ${path} DIRECTORY)
    list(APPEND runtime_dirs ${dir})
endforeach()
install(CODE "
    set(TOVANA_DEPLOY_SDK \"${QT6_INSTALL_PREFIX}\")
    set(TOVANA_DEPLOY_SCANNER \"$<TARGET_FILE:Qt6::qmlimportscanner>\")
    set(TOVANA_DEPLOY_QML_ROOT \"${PROJECT_SOURCE_DIR}/src/ui\")
    set(TOVANA_DEPLOY_OBJDUMP \"${CMAKE_OBJDUMP}\")
    set(TOVANA_DEPLOY_STRIP \"${CMAKE_STRIP}\")
    set(TOVANA_DEPLOY_RUNTIME_DIRS \"${runtime_dirs}\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/deploy.cmake\")
")

# The licences of what ships beside the client: Qt (LGPL 3, which builds on
# the GPL 3's text), QCoro and qtkeychain, MinGW's runtime (GCC's runtime
# exception, winpthreads), the Material icon fonts (Apache 2.0). Debian's
# copyright files say which licence covers which part; copied, not linked,
# since several are symlinks.
set(licences
    LGPL-3.txt /usr/share/common-licenses/LGPL-3
    GPL-3.txt /usr/share/common-licenses/GPL-3
    Apache-2.0.txt /usr/share/common-licenses/Apache-2.0
    qtbase.txt /usr/share/doc/libqt6core6/copyright
    qtdeclarative.txt /usr/share/doc/libqt6qml6/copyright
    qcoro.txt /usr/share/doc/libqcoro6core0/copyright
    qtkeychain.txt /usr/share/doc/libqt6keychain1/copyright
    gcc-runtime.txt /usr/share/doc/gcc-mingw-w64-base/copyright
    mingw-w64.txt /usr/share/doc/mingw-w64-common/copyright)
while(licences)
    list(POP_FRONT licences name source)
    configure_file(${source} ${PROJECT_BINARY_DIR}/licences/${name} COPYONLY)
endwhile()
install(DIRECTORY ${PROJECT_BINARY_DIR}/licences DESTINATION .)
include(${CMAKE_CURRENT_LIST_DIR}/installer.cmake)
