list(APPEND TOVANA_CORE_SOURCES
    shell/desktopwindow.h shell/desktopwindow.cpp
)
