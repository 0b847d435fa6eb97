import QtQuick
import Tovana
import QtQuick.Controls

// The main window. Start-up sizes, places and shows it, and hands it the root
// state once the session is loaded.
ApplicationWindow {
    id: window

    property TovanaAppState appState: null

    visible: false

    Loader {
        anchors.fill: parent
        active: window.appState !== null
        sourceComponent: TovanaApp {
            appState: window.appState
        }
    }
}
