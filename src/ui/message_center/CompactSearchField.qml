import QtQuick
import QtQuick.Controls.Material.impl
import Tovana

// The dense search input of the narrow bar: no floating label, the hint in
// the box itself, the magnifier in front.
FocusScope {
    id: field

    property alias text: input.text
    property alias maximumLength: input.maximumLength
    property string hint

    signal accepted
    signal textEdited

    function focusInput() {
        input.forceActiveFocus(Qt.ShortcutFocusReason);
    }

    implicitWidth: 200
    implicitHeight: 44

    InputSurface {
        anchors.fill: parent
        focused: input.activeFocus

        TapHandler {
            onTapped: input.forceActiveFocus(Qt.MouseFocusReason)
        }
    }

    MaterialIcon {
        id: magnifier
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 20
        color: Theme.input.iconColor
    }

    TextInput {
        id: input
        anchors.left: magnifier.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        height: Theme.input.textHeight
        clip: true
        focus: true
        activeFocusOnTab: true
        selectByMouse: true
        verticalAlignment: TextInput.AlignVCenter
        font: Theme.input.textFont
        color: Theme.input.textColor
        selectionColor: Theme.input.selectionColor
        selectedTextColor: Theme.input.selectedTextColor
        cursorDelegate: CursorDelegate {}
        EnterKey.type: Qt.EnterKeySearch
        Accessible.role: Accessible.EditableText
        Accessible.name: "消息搜索"
        Accessible.description: field.hint
        onAccepted: field.accepted()
        onTextEdited: field.textEdited()

        Text {
            anchors.fill: parent
            visible: input.length === 0 && input.preeditText.length === 0
            text: field.hint
            textFormat: Text.PlainText
            font: input.font
            color: Theme.input.hintColor
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
