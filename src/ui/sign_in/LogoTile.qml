import QtQuick
import Tovana

// The logo on its white rounded tile, as the brand panels show it.
Rectangle {
    id: tile

    property real size: 54

    implicitWidth: size
    implicitHeight: size
    radius: Math.round(size * 0.3)
    color: Theme.colors.surface

    LogoImage {
        anchors.centerIn: parent
        edge: tile.size - 2 * Math.round(tile.size * 0.12)
    }
}
