import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovana

// Asks before a message is deleted. "删除" answers yes; "取消", Escape or a
// click outside answer no. Every opening gets exactly one answer.
DialogFrame {
    id: dialog

    property string messageTitle
    property bool confirmed

    signal answered(bool confirmed)

    function ask(title) {
        dialog.messageTitle = title;
        dialog.confirmed = false;
        dialog.open();
    }

    objectName: "deleteConfirmation"
    width: parent ? Math.min(420, parent.width - 56) : 420
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Takes the keyboard while open, so Escape reaches it.
    focus: true
    topPadding: Theme.dialog.titleGap
    onClosed: dialog.answered(dialog.confirmed)

    FocusReturn {
        popup: dialog
    }

    header: ColumnLayout {
        spacing: 14

        MaterialIcon {
            Layout.topMargin: Theme.dialog.padding
            Layout.leftMargin: Theme.dialog.padding
            name: "delete_outline"
            size: 28
            color: Theme.colors.error
        }
        StyledText {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.dialog.padding
            Layout.rightMargin: Theme.dialog.padding
            text: "删除消息？"
            textRole: Theme.type.titleLarge
        }
    }

    contentItem: StyledText {
        objectName: "deleteConfirmationText"
        text: "“" + dialog.messageTitle + "”将从你的账号中永久删除，其他已登录设备也会同步删除。"
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        TextButton {
            objectName: "cancelDeleteButton"
            Layout.topMargin: 4
            Layout.bottomMargin: Theme.dialog.buttonPadding
            text: "取消"
            onClicked: dialog.close()
        }
        FilledButton {
            objectName: "confirmDeleteButton"
            Layout.topMargin: 4
            Layout.rightMargin: Theme.dialog.buttonPadding
            Layout.bottomMargin: Theme.dialog.buttonPadding
            text: "删除"
            containerColor: Theme.colors.error
            contentColor: Theme.colors.onError
            onClicked: {
                dialog.confirmed = true;
                dialog.close();
            }
        }
    }
}
