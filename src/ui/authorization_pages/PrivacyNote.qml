import QtQuick
import QtQuick.Layouts
import Tovana

// One line of reassurance in small muted grey: an icon beside a text that
// wraps, the icon staying level with the first line.
RowLayout {
    id: note

    property string iconName
    property string text

    spacing: 8

    MaterialIcon {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 0
        name: note.iconName
        size: 16
        color: Theme.colors.mutedText
    }
    StyledText {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        text: note.text
        textRole: Theme.type.bodySmall
        color: Theme.colors.mutedText
    }
}
