list(APPEND TOVANA_UI_SOURCES
    app/appservices.h
    app/tovanaappstate.h app/tovanaappstate.cpp
    app/startup.h app/startup.cpp
    app/framereport.h app/framereport.cpp
    app/screenprobe.h app/screenprobe.cpp
)
list(APPEND TOVANA_UI_QML
    app/Main.qml
    app/TovanaApp.qml
    app/SignInScreen.qml
    app/ConsentScreen.qml
    app/QuickAccountScreen.qml
)
list(APPEND TOVANA_UI_SOURCES
    app/coretypes.h
)
