import QtQuick
import Tovana

// The root of the screens: shows the one the root state chose. A new screen key
// means a fresh screen, even when it is of the same kind.
//
// Screens are loaded by file, not declared here: a type named in this file
// would be read, with everything it uses, when the window is made, so the
// first frame would wait for every screen of the client. This way start-up
// reads only the files of the screen it shows.
Item {
    id: root

    required property TovanaAppState appState

    // Set here and in the handler below, never bound: a binding would build the
    // next screen on its own before the handler builds it again.
    Loader {
        id: screenLoader
        anchors.fill: parent
        Component.onCompleted: root.showScreen()
    }

    Connections {
        target: root.appState
        function onScreenChanged() {
            root.showScreen();
        }
    }

    function showScreen() {
        screenLoader.source = "";
        screenLoader.setSource(root.fileFor(root.appState.screen), {
            "appState": root.appState
        });
    }

    function fileFor(screen) {
        switch (screen) {
        case TovanaAppState.MessageCenter:
            return Qt.resolvedUrl("../message_center/HomePage.qml");
        case TovanaAppState.Consent:
            return Qt.resolvedUrl("ConsentScreen.qml");
        case TovanaAppState.QuickAccount:
            return Qt.resolvedUrl("QuickAccountScreen.qml");
        default:
            return Qt.resolvedUrl("SignInScreen.qml");
        }
    }
}
