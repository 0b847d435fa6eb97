# The root: the services every screen takes, the root state that picks the
# screen, start-up with its fall-back to software rendering, and the frame report with the probe it finds screens by.
list(APPEND TOVANA_UI_SOURCES
    app/appservices.h
    app/tovanaappstate.h app/tovanaappstate.cpp
    app/startup.h app/startup.cpp
    app/framereport.h app/framereport.cpp
    app/graphicsfallback.h app/graphicsfallback.cpp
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
