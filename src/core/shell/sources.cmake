list(APPEND TOVANA_CORE_SOURCES
    shell/desktopwindow.h shell/desktopwindow.cpp
    shell/desktopshellstate.h shell/desktopshellstate.cpp
    shell/commandline.h shell/commandline.cpp
)
