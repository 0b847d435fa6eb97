import QtQuick
import QtQuick.Layouts
import Tovana

// The whole screen while the last load failed: what went wrong and a way to
// try again. Nothing else is reachable from here.
Item {
    id: page

    property string errorText

    signal retryRequested

    objectName: "connectionError"

    Rectangle {
        objectName: "connectionErrorCard"
        anchors.centerIn: parent
        width: Math.min(420, page.width - 32)
        height: column.implicitHeight + 64
        radius: Theme.card.radius
        color: Theme.card.color
        border.width: Theme.card.borderWidth
        border.color: Theme.card.borderColor

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 32
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 64
                implicitHeight: 64
                radius: 32
                color: Qt.alpha(MessageCenterLook.attention, 0.12)

                MaterialIcon {
                    anchors.centerIn: parent
                    name: "cloud_off"
                    size: 30
                    color: MessageCenterLook.attention
                }
            }
            StyledText {
                Layout.fillWidth: true
                Layout.topMargin: 18
                horizontalAlignment: Text.AlignHCenter
                text: "暂时无法连接"
                textRole: Theme.type.titleLarge
            }
            StyledText {
                objectName: "connectionErrorText"
                Layout.fillWidth: true
                Layout.topMargin: 8
                horizontalAlignment: Text.AlignHCenter
                text: page.errorText
                balanced: true
            }
            FilledButton {
                objectName: "retryButton"
                Layout.fillWidth: true
                Layout.topMargin: 24
                leadingIcon: "refresh"
                text: "重新连接"
                onClicked: page.retryRequested()
            }
        }
    }
}
