import QtQuick
import QtQuick.Layouts
import Tovana

// What the consent page gives away, set apart: the person's account number,
// the one thing the application learns.
TintedPanel {
    id: box

    property string account

    implicitWidth: 280
    implicitHeight: content.implicitHeight + 32

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: "alternate_email"
            size: 24
            color: Theme.colors.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            StyledText {
                Layout.fillWidth: true
                text: "将提供你的啾啾号"
                color: Theme.colors.onSurface
                font.weight: Font.DemiBold
            }
            StyledText {
                Layout.fillWidth: true
                text: "作为该应用中的唯一登录标识"
                textRole: Theme.type.bodySmall
                color: Theme.colors.mutedText
            }
            StyledText {
                objectName: "authorization-account"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: box.account
                textRole: Theme.type.titleLarge
                color: Theme.colors.onPrimaryContainer
                font.weight: Font.Bold
                font.letterSpacing: 1.2
                wrapMode: Text.WrapAnywhere
            }
        }
    }
}
