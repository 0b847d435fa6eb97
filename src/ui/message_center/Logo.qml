import QtQuick
import Tovana

// The brand logo on a pale green rounded tile.
Rectangle {
    id: logo

    property real size: 42

    implicitWidth: size
    implicitHeight: size
    radius: Math.round(size * 0.3)
    color: Theme.colors.primaryContainer

    LogoImage {
        anchors.centerIn: parent
        edge: logo.size - 2 * Math.round(logo.size * 0.14)
    }
}
