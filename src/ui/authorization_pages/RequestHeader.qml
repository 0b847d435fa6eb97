import QtQuick
import QtQuick.Layouts
import Tovana

// The top of a request card: a pale tile with the page's icon, and beside it
// a small label above the name of the application that asks.
RowLayout {
    id: header

    property string iconName
    property string label
    property bool strongLabel
    property string name

    spacing: 14

    Rectangle {
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: 52
        implicitHeight: 52
        radius: 16
        color: Theme.colors.primaryContainer

        MaterialIcon {
            anchors.centerIn: parent
            name: header.iconName
            size: 28
            color: Theme.colors.onPrimaryContainer
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 2

        StyledText {
            Layout.fillWidth: true
            text: header.label
            textRole: Theme.type.bodySmall
            color: Theme.colors.mutedText
            font.weight: header.strongLabel ? Font.DemiBold : Font.Normal
        }
        StyledText {
            objectName: "application-name"
            Layout.fillWidth: true
            text: header.name
            textRole: Theme.type.titleLarge
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
