import QtQuick
import Tovana

// An unfilled circle with a faint white outline; background artwork.
Rectangle {
    property real diameter

    width: diameter
    height: diameter
    radius: diameter / 2
    color: "transparent"
    border.width: Theme.hairline
    border.color: Qt.rgba(1, 1, 1, 0.14)
}
