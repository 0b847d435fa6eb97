import QtQuick
import Tovana

// A message's level icon on a tile of its colour; an unread message adds a
// dot at the corner.
Rectangle {
    id: tile

    property int level
    property bool unread

    implicitWidth: 44
    implicitHeight: 44
    radius: 14
    color: Qt.alpha(visual.color, MessageCenterLook.tintOpacity)

    LevelVisual {
        id: visual
        level: tile.level
    }

    MaterialIcon {
        anchors.centerIn: parent
        name: visual.icon
        size: 22
        color: visual.color
    }

    Rectangle {
        objectName: "unreadDot"
        visible: tile.unread
        width: 12
        height: 12
        radius: 6
        x: parent.width - width + 3
        y: -3
        color: Theme.colors.primary
        border.width: 2
        border.color: Theme.colors.surface
    }
}
