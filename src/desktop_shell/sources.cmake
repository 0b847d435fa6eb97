list(APPEND TOVANA_SOURCES
    desktop_shell/desktopwindow.h desktop_shell/desktopwindow.cpp
)
