import QtQuick
import Tovana

// A hairline between sections, centred in the room the theme gives it.
Item {
    implicitWidth: 1
    implicitHeight: Theme.divider.space

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: Theme.divider.thickness
        color: Theme.divider.color
    }
}
