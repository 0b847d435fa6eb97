import QtQuick
import Tovana
import QtQuick.Controls
import QtQuick.Controls.Material

// The main window. Start-up sizes, places and shows it, and hands it the root
// state once the session is loaded.
ApplicationWindow {
    id: window

    property TovanaAppState appState: null

    visible: false
    font: Theme.type.bodyMedium.font
    color: Theme.window.color
    Material.theme: Material.Light
    Material.primary: Theme.colors.primary
    Material.accent: Theme.colors.primary
    Material.background: Theme.colors.pageBackground
    Material.foreground: Theme.colors.onSurface

    // The theme draws its lines in whole pixels of the screen the window is on.
    Binding {
        target: Theme
        property: "devicePixelRatio"
        value: window.Screen.devicePixelRatio
    }

    Loader {
        anchors.fill: parent
        active: window.appState !== null
        sourceComponent: TovanaApp {
            appState: window.appState
        }
    }

    // The notice bar is made when the first notice shows, then kept: it is a
    // popup, and the first popup of a window costs Qt some milliseconds that
    // the first frame need not wait for.
    Loader {
        active: TransientNotice.shown || status === Loader.Ready
        sourceComponent: NoticeHost {
            objectName: "noticeHost"
        }
    }
}
