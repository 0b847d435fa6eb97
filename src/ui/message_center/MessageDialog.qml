import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovana

// One message in full: sender, time, level, title and the whole body, whose
// text can be selected and copied. It only shows; closing it changes
// nothing. The header and the footer stay while the middle scrolls. Kept 28
// from every edge of the window, at most 620 wide and 0.84 of its height.
DialogFrame {
    id: dialog

    required property message message
    readonly property real edge: 28
    readonly property real inset: 24

    function show() {
        scroller.contentY = 0;
        dialog.open();
    }

    objectName: "messageDialog"
    width: parent ? Math.min(620, parent.width - 2 * edge) : 620
    height: parent ? Math.min(implicitHeight, parent.height * 0.84, parent.height - 2 * edge) : implicitHeight
    padding: 0
    topPadding: 0
    spacing: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Takes the keyboard while open, so Escape reaches it.
    focus: true
    contentHeight: middle.implicitHeight + 2 * inset

    FocusReturn {
        popup: dialog
    }

    LevelVisual {
        id: visual
        level: dialog.message.level
    }

    header: ColumnLayout {
        spacing: 0

        RowLayout {
            objectName: "messageDialogHeader"
            Layout.fillWidth: true
            Layout.leftMargin: dialog.inset
            Layout.rightMargin: 12
            Layout.topMargin: 18
            Layout.bottomMargin: 14
            spacing: 14

            MessageIcon {
                level: visual.level
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                StyledText {
                    objectName: "dialogSource"
                    Layout.fillWidth: true
                    text: dialog.message.senderName
                    textRole: Theme.type.titleMedium
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
                StyledText {
                    Layout.fillWidth: true
                    text: MessagePresentation.timeText(dialog.message)
                    textRole: Theme.type.bodySmall
                    color: Theme.colors.mutedText
                    wrapMode: Text.NoWrap
                }
            }
            TextButton {
                objectName: "dialogCloseButton"
                text: "关闭"
                contentColor: Theme.colors.onSurface
                onClicked: dialog.close()
            }
        }
        Divider {
            Layout.fillWidth: true
        }
    }

    contentItem: Flickable {
        id: scroller
        objectName: "messageDialogBody"
        contentWidth: width
        contentHeight: middle.implicitHeight + 2 * dialog.inset
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: AppScrollBar {}

        ColumnLayout {
            id: middle
            x: dialog.inset
            y: dialog.inset
            width: scroller.width - 2 * dialog.inset
            spacing: 0

            Rectangle {
                objectName: "levelChip"
                implicitWidth: chipText.implicitWidth + 20
                implicitHeight: 26
                radius: 13
                color: Qt.alpha(visual.color, MessageCenterLook.tintOpacity)

                StyledText {
                    id: chipText
                    anchors.centerIn: parent
                    text: visual.look.label
                    textRole: Theme.type.labelMedium
                    font.weight: Font.DemiBold
                    color: visual.color
                    wrapMode: Text.NoWrap
                }
            }
            StyledText {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                Layout.topMargin: 14
                text: dialog.message.title
                textRole: Theme.type.headlineSmall
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 16
                implicitHeight: bodyText.implicitHeight + 32
                radius: 16
                color: Theme.colors.inputFill
                border.width: Theme.hairline
                border.color: Theme.colors.outline

                TextEdit {
                    id: bodyText
                    objectName: "dialogBody"
                    x: 16
                    y: 16
                    width: parent.width - 32
                    text: dialog.message.body
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    selectByKeyboard: true
                    persistentSelection: true
                    wrapMode: TextEdit.Wrap
                    font: Theme.type.bodyLarge.font
                    color: Theme.type.bodyLarge.color
                    selectionColor: Theme.input.selectionColor
                    selectedTextColor: Theme.input.selectedTextColor
                    Accessible.role: Accessible.EditableText
                    Accessible.readOnly: true
                    Accessible.name: "消息正文"

                    TextLineHeight {
                        document: bodyText.textDocument
                        factor: 1.7
                    }

                    // TextEdit has no menu of its own; this is the toolkit's standard one.
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: eventPoint => selectionMenu.popup()
                    }
                    Menu {
                        id: selectionMenu

                        background: PopupSurface {}

                        MenuItem {
                            text: "Copy"
                            enabled: bodyText.selectedText.length > 0
                            onTriggered: bodyText.copy()
                        }
                        MenuItem {
                            text: "Select All"
                            onTriggered: bodyText.selectAll()
                        }
                    }
                }
            }
        }
    }

    footer: ColumnLayout {
        spacing: 0

        Divider {
            Layout.fillWidth: true
        }
        RowLayout {
            objectName: "messageDialogFooter"
            Layout.fillWidth: true
            Layout.leftMargin: dialog.inset
            Layout.rightMargin: dialog.inset
            Layout.topMargin: 14
            Layout.bottomMargin: 16
            spacing: 8

            MaterialIcon {
                name: "done_all"
                size: 20
                color: Theme.colors.primary
            }
            StyledText {
                Layout.fillWidth: true
                text: "已读"
                color: Theme.colors.mutedText
            }
            FilledButton {
                objectName: "dialogDoneButton"
                text: "完成"
                onClicked: dialog.close()
            }
        }
    }
}
