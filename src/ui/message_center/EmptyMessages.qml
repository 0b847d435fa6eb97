import QtQuick
import QtQuick.Layouts
import Tovana

// Stands in for the list when it is empty: nothing matched the filters, or
// nothing has arrived yet.
ColumnLayout {
    id: empty

    property bool filtered

    objectName: "emptyMessages"
    spacing: 0

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 48
        implicitWidth: 64
        implicitHeight: 64
        radius: 32
        color: Theme.colors.primaryContainer

        MaterialIcon {
            anchors.centerIn: parent
            name: "done_all"
            size: 30
            color: Theme.colors.primary
        }
    }
    StyledText {
        objectName: "emptyHeading"
        Layout.fillWidth: true
        Layout.topMargin: 16
        horizontalAlignment: Text.AlignHCenter
        text: empty.filtered ? "没有匹配的消息" : "还没有消息"
        textRole: Theme.type.titleMedium
    }
    StyledText {
        objectName: "emptyLine"
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 48
        horizontalAlignment: Text.AlignHCenter
        text: empty.filtered ? "换个关键词或调整筛选条件试试" : "新通知到达后会显示在这里"
    }
}
