import QtQuick
import Tovana

// One promise of the product: an icon and a short label in a faint pill.
Rectangle {
    id: pill

    property string icon
    // A glyph that fills less of its box than the others (the bolt) takes a larger box to match them.
    property real iconSize: 17
    property string label

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 36
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.08)
    border.width: Theme.hairline
    border.color: Qt.rgba(1, 1, 1, 0.24)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: pill.icon
            size: pill.iconSize
            color: Theme.colors.onPrimary
        }
        StyledText {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            wrapMode: Text.NoWrap
            font.weight: Font.Medium
            color: Theme.colors.onPrimary
        }
    }
}
