import QtQuick
import QtQuick.Controls
import Tovana

// A modal dialog in the theme's look, centred over the window.
Dialog {
    id: dialog

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 24

    background: Item {
        ElevationShadow {
            anchors.fill: sheet
            elevation: Theme.dialog.elevation
            radius: Theme.dialog.radius
            color: Theme.dialog.shadowColor
        }
        Rectangle {
            id: sheet
            anchors.fill: parent
            radius: Theme.dialog.radius
            color: Theme.dialog.color
        }
    }
}
