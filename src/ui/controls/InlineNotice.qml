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

    implicitWidth: 320
    implicitHeight: content.implicitHeight + 2 * Theme.inlineNotice.verticalPadding
    radius: Theme.inlineNotice.radius
    color: error ? Theme.inlineNotice.errorFill : Theme.inlineNotice.infoFill
    border.width: Theme.inlineNotice.borderWidth
    border.color: error ? Theme.inlineNotice.errorBorder : Theme.inlineNotice.infoBorder

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: Theme.inlineNotice.horizontalPadding
        anchors.rightMargin: notice.actionText.length > 0 ? Theme.inlineNotice.actionPadding : Theme.inlineNotice.horizontalPadding
        anchors.topMargin: Theme.inlineNotice.verticalPadding
        anchors.bottomMargin: Theme.inlineNotice.verticalPadding
        spacing: Theme.inlineNotice.spacing

        // The icon stays beside the first line however far the text wraps.
        RowLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.inlineNotice.spacing

            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                name: notice.iconName
                size: Theme.inlineNotice.iconSize
                color: notice.error ? Theme.inlineNotice.errorIcon : Theme.inlineNotice.infoContent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                StyledText {
                    Layout.fillWidth: true
                    text: notice.text
                    color: notice.error ? Theme.inlineNotice.errorText : Theme.inlineNotice.infoContent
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
