import QtQuick
import Tovana

// What a button shows: its label between optional icons, or, while busy, a
// small spinner. The two cross-fade so the button keeps its size.
Item {
    id: content

    property string text
    property string leadingIcon
    property string trailingIcon
    property real iconSize
    property bool outlinedIcons
    property real spacing
    property real spinnerSize
    property bool busy
    property color color
    property font font

    // The spinner's own implicit size comes and goes with it (and the style's
    // is larger than it is drawn): only the size it is drawn at counts.
    implicitWidth: Math.max(row.implicitWidth, content.spinnerSize)
    implicitHeight: Math.max(row.implicitHeight, content.spinnerSize)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: content.spacing
        opacity: content.busy ? 0 : 1
        Behavior on opacity {
            NumberAnimation {
                duration: 150
            }
        }

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: content.leadingIcon.length > 0
            name: content.leadingIcon
            outlined: content.outlinedIcons
            size: content.iconSize
            color: content.color
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: content.text.length > 0
            text: content.text
            font: content.font
            color: content.color
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: content.trailingIcon.length > 0
            name: content.trailingIcon
            outlined: content.outlinedIcons
            size: content.iconSize
            color: content.color
        }
    }

    Spinner {
        id: spinner
        anchors.centerIn: parent
        width: content.spinnerSize
        height: content.spinnerSize
        running: content.busy
        opacity: content.busy ? 1 : 0
        color: content.color
        Behavior on opacity {
            NumberAnimation {
                duration: 150
            }
        }
    }
}
