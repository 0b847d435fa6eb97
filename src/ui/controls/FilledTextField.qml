import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import Tovana

// The text input of every form: filled and rounded, with a label that floats
// above the text once the input has focus or content, a hint under the
// floated label, a leading icon, an optional trailing icon button and the
// field's error message beneath it. The border tells idle, focus and error.
// The input is a plain TextInput: a Controls TextField in password mode drops
// its accessible name, and a screen reader would announce a nameless field.
FocusScope {
    id: field

    property string label
    property string hint
    property string leadingIcon
    property string trailingIcon
    property string trailingToolTip
    property string errorText
    property bool masked
    property int enterKeyType: Qt.EnterKeyDefault
    property alias text: input.text
    property alias maximumLength: input.maximumLength
    property alias inputMethodHints: input.inputMethodHints
    readonly property bool hasError: errorText.length > 0
    readonly property bool floated: input.activeFocus || input.length > 0 || input.preeditText.length > 0

    // Enter (or the virtual keyboard's action key) in the input.
    signal accepted
    // The person changed the text; not emitted for changes made by bindings.
    signal textEdited
    signal trailingClicked

    function focusInput() {
        input.forceActiveFocus(Qt.TabFocusReason);
    }

    implicitWidth: 280
    implicitHeight: box.height + (errorLabel.visible ? errorLabel.anchors.topMargin + errorLabel.height : 0)

    InputSurface {
        id: box

        readonly property real inset: Theme.input.padding

        width: parent.width
        height: Theme.input.height
        focused: input.activeFocus
        hasError: field.hasError

        TapHandler {
            onTapped: input.forceActiveFocus(Qt.MouseFocusReason)
        }

        MaterialIcon {
            id: leading
            x: box.inset
            anchors.verticalCenter: parent.verticalCenter
            visible: field.leadingIcon.length > 0
            name: field.leadingIcon
            // Inputs lead with outlined icons (a person, a letter, a padlock).
            outlined: true
            size: Theme.input.iconSize
            color: Theme.input.iconColor
        }

        Item {
            id: textArea
            x: leading.visible ? leading.x + leading.width + Theme.input.iconGap : box.inset
            width: (trailing.visible ? trailing.x - Theme.input.trailingGap : box.width - box.inset) - x
            height: box.height

            Label {
                id: floatingLabel
                width: parent.width
                y: field.floated ? Theme.input.floatedLabelTop : (box.height - height) / 2
                text: field.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: field.floated ? Theme.input.floatedLabelSize : Theme.input.labelSize
                color: Theme.input.labelColor
                Accessible.ignored: true
                Behavior on y {
                    NumberAnimation {
                        duration: 150
                        easing.type: Easing.OutCubic
                    }
                }
                Behavior on font.pixelSize {
                    NumberAnimation {
                        duration: 150
                        easing.type: Easing.OutCubic
                    }
                }
            }

            TextInput {
                id: input
                y: Theme.input.textTop
                width: parent.width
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
                echoMode: field.masked ? TextInput.Password : TextInput.Normal
                // A small dot at a normal spacing, not the platform's black
                // circle, which the CJK fonts draw as heavy discs almost touching.
                passwordCharacter: "\u2219"
                EnterKey.type: field.enterKeyType
                // Role and password state are the TextInput's own; setting them
                // here as well loses the name on the accessibility bus again.
                Accessible.name: field.label
                Accessible.description: field.hint
                onAccepted: field.accepted()
                onTextEdited: field.textEdited()

                // The hint shows only under the floated label, never in its place.
                Text {
                    anchors.fill: parent
                    visible: field.floated && input.length === 0 && input.preeditText.length === 0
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

        IconButton {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: Theme.input.trailingInset
            anchors.verticalCenter: parent.verticalCenter
            visible: field.trailingIcon.length > 0
            iconName: field.trailingIcon
            iconColor: Theme.input.iconColor
            toolTip: field.trailingToolTip
            // Inside the field: the tooltip stays inside it too.
            toolTipBesideLeft: true
            focusPolicy: Qt.TabFocus
            onClicked: field.trailingClicked()
        }
    }

    StyledText {
        id: errorLabel
        anchors.top: box.bottom
        anchors.topMargin: Theme.input.messageGap
        x: box.inset
        width: box.width - 2 * box.inset
        visible: field.hasError
        text: field.errorText
        textRole: Theme.type.bodySmall
        color: Theme.colors.error
    }
}
