import QtQuick
import QtQuick.Layouts
import Tovana

// A tinted box inside a screen that stays while its cause lasts: an icon, a
// text with an optional detail line and an optional action. Tinted with the
// primary colour, or with the error colour for a problem.
Rectangle {
    id: notice

    property string iconName
    property string text
    property string detail
    property string actionText
    property bool error

    signal actionTriggered

    readonly property color tint: error ? Theme.colors.error : Theme.colors.primary

    implicitWidth: 320
    implicitHeight: content.implicitHeight + 2 * 12
    radius: Theme.notice.radius
    color: error ? Qt.rgba(tint.r, tint.g, tint.b, 0.08) : Theme.colors.primaryContainer
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.18)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: notice.actionText.length > 0 ? 6 : 14
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 10

        // The icon stays beside the first line however far the text wraps.
        RowLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 10

            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                name: notice.iconName
                size: 20
                color: notice.error ? Theme.colors.error : Theme.colors.onPrimaryContainer
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                StyledText {
                    Layout.fillWidth: true
                    text: notice.text
                    color: notice.error ? Theme.colors.onSurface : Theme.colors.onPrimaryContainer
                    font.weight: Font.Medium
                }
                StyledText {
                    Layout.fillWidth: true
                    visible: notice.detail.length > 0
                    text: notice.detail
                    textRole: Theme.type.bodySmall
                    color: Theme.colors.mutedText
                }
            }
        }
        TextButton {
            Layout.alignment: Qt.AlignVCenter
            visible: notice.actionText.length > 0
            text: notice.actionText
            onClicked: notice.actionTriggered()
        }
    }
}
