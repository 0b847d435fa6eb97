list(APPEND TOVANA_SOURCES
    app/tovanaappstate.h app/tovanaappstate.cpp
    app/startup.h app/startup.cpp
)
list(APPEND TOVANA_QML
    app/Main.qml
    app/TovanaApp.qml
    app/ScreenPlaceholder.qml
)
