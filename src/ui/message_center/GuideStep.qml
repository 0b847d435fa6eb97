import QtQuick
import QtQuick.Layouts
import Tovana

// One numbered step of the account guide; every step but the last leaves
// room below itself.
RowLayout {
    id: step

    property string number
    property string heading
    property string detail
    property bool last

    spacing: 14

    Rectangle {
        Layout.alignment: Qt.AlignTop
        implicitWidth: 30
        implicitHeight: 30
        radius: 15
        color: Theme.colors.primaryContainer

        Text {
            anchors.centerIn: parent
            text: step.number
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.Bold
            color: Theme.colors.onPrimaryContainer
            Accessible.ignored: true
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.bottomMargin: step.last ? 0 : 18
        spacing: 2

        StyledText {
            Layout.fillWidth: true
            text: step.heading
            textRole: Theme.type.titleSmall
            font.weight: Font.DemiBold
        }
        StyledText {
            Layout.fillWidth: true
            text: step.detail
            color: Theme.colors.mutedText
        }
    }
}
