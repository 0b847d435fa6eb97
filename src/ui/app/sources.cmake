# The root: the root state that picks the screen, start-up with its
# fall-back to software rendering, and the frame report.
list(APPEND TOVANA_UI_SOURCES
    app/tovanaappstate.h app/tovanaappstate.cpp
    app/startup.h app/startup.cpp
    app/framereport.h app/framereport.cpp
    app/graphicsfallback.h app/graphicsfallback.cpp
)
list(APPEND TOVANA_UI_QML
    app/Main.qml
    app/TovanaApp.qml
    app/SignInScreen.qml
    app/ConsentScreen.qml
    app/QuickAccountScreen.qml
)
