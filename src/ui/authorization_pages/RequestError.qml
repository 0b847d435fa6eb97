import QtQuick
import QtQuick.Layouts
import Tovana

// A request card whose request cannot be served: the broken link in red, the
// heading, an optional explanation and the only way on, back to the client.
// The application is told nothing from here.
ColumnLayout {
    id: error

    property string heading
    property string detail

    signal backRequested

    spacing: 0

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        implicitWidth: 80
        implicitHeight: 80
        radius: 40
        color: Qt.alpha(Theme.colors.error, 0.1)

        MaterialIcon {
            anchors.centerIn: parent
            name: "link_off"
            size: 44
            color: Theme.colors.error
        }
    }
    StyledText {
        objectName: "page-heading"
        Layout.fillWidth: true
        Layout.topMargin: 20
        horizontalAlignment: Text.AlignHCenter
        text: error.heading
        textRole: Theme.type.headlineSmall
    }
    StyledText {
        objectName: "error-detail"
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: error.detail.length > 0
        horizontalAlignment: Text.AlignHCenter
        text: error.detail
    }
    FilledButton {
        objectName: "back-to-client"
        Layout.fillWidth: true
        Layout.topMargin: 28
        text: "返回鸣啾啾"
        onClicked: error.backRequested()
    }
}
