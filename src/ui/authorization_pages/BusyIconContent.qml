import QtQuick
import Tovana

// The content of a request page's main button: its label with one icon,
// before or after it. While busy a small spinner takes the icon's place and
// the label stays, so the person still reads what is under way.
Item {
    id: content

    property string text
    property string iconName
    property bool iconFirst
    property real iconSize
    property real spacing
    property bool busy
    property color color
    property font font

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: content.spacing
        layoutDirection: content.iconFirst ? Qt.LeftToRight : Qt.RightToLeft

        Item {
            objectName: "iconSlot"
            anchors.verticalCenter: parent.verticalCenter
            visible: content.iconName.length > 0 || content.busy
            width: content.iconSize
            height: content.iconSize

            MaterialIcon {
                anchors.centerIn: parent
                visible: !content.busy
                name: content.iconName
                size: content.iconSize
                color: content.color
            }
            Spinner {
                objectName: "buttonSpinner"
                anchors.centerIn: parent
                width: content.iconSize
                height: content.iconSize
                running: content.busy
                color: content.color
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: content.text
            font: content.font
            color: content.color
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
}
