import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tovana

// One message in the list: its level icon, sender and time, title and the
// first line of its body, and a delete action. Unread messages are tinted,
// bordered and bold. The whole tile opens the message; a screen reader hears
// the model's one-sentence summary as a list item and opens it with the
// press action.
T.ItemDelegate {
    id: tile

    required property int index
    required property message message
    required property string bodyLine
    required property string timeText
    required property string accessibleText
    // The list has the keyboard focus and this is its current tile.
    property bool focusRing

    signal openRequested
    signal deleteRequested

    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    horizontalPadding: 14
    verticalPadding: 12
    // The list keeps the keyboard focus and moves through the tiles itself.
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: accessibleText
    Accessible.onPressAction: tile.openRequested()
    onClicked: tile.openRequested()

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: RowLayout {
        spacing: 14

        MessageIcon {
            Layout.alignment: Qt.AlignVCenter
            level: tile.message.level
            unread: tile.message.unread
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                StyledText {
                    Layout.fillWidth: true
                    text: tile.message.senderName
                    textRole: Theme.type.bodySmall
                    color: Theme.colors.mutedText
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                StyledText {
                    text: tile.timeText
                    textRole: Theme.type.labelSmall
                    font.weight: Font.Normal
                    color: Theme.colors.mutedText
                    wrapMode: Text.NoWrap
                    Accessible.ignored: true
                }
            }
            StyledText {
                objectName: "tileTitle"
                Layout.fillWidth: true
                text: tile.message.title
                textRole: Theme.type.titleSmall
                font.pixelSize: 15
                font.weight: tile.message.unread ? Font.Bold : Font.DemiBold
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
            StyledText {
                Layout.fillWidth: true
                text: tile.bodyLine
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
        }
        TextButton {
            objectName: "deleteButton"
            Layout.alignment: Qt.AlignVCenter
            text: "删除"
            contentColor: Theme.colors.error
            // The Delete key asks for the same while the list has the focus.
            focusPolicy: Qt.NoFocus
            onClicked: tile.deleteRequested()
        }
    }

    background: Rectangle {
        objectName: "tileBackground"
        radius: 16
        color: tile.message.unread ? Qt.alpha(Theme.colors.primaryContainer, 0.5) : Qt.alpha(Theme.colors.primaryContainer, 0)
        border.width: tile.focusRing ? Theme.interaction.focusRingWidth : tile.message.unread ? Theme.hairline : 0
        border.color: tile.focusRing ? Theme.interaction.focusRingColor : Qt.alpha(Theme.colors.primary, 0.2)

        StateLayer {
            radius: parent.radius
            color: Theme.colors.onSurface
            hovered: tile.hovered
            pressed: tile.pressed
        }
    }
}
