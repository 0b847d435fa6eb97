import QtQuick
import QtQuick.Templates as T
import Tovana

// The shape every button shares: a container with an optional border, the
// hover and press highlight, a keyboard focus ring and the cross-fading
// content. The filled, outlined, text and icon buttons only choose its look.
T.Button {
    id: control

    property buttonLook look: Theme.textButton
    property bool busy
    property string leadingIcon
    property string trailingIcon
    // Its icons in the outlined style rather than the filled one.
    property bool outlinedIcons
    property real iconSize: look.iconSize
    property real radius: look.radius
    property real minHeight: look.minHeight
    property color containerColor: look.container
    property color contentColor: look.content
    property real borderWidth: look.borderWidth
    property color borderColor: look.borderColor
    // Disabled while a request of its own form runs (the pair beside a busy
    // button): drawn as usual, as the busy one is, not faded.
    property bool held
    // Disabled for a reason other than a request: drawn faded.
    readonly property bool faded: !enabled && !busy && !held

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(minHeight, implicitContentHeight + topPadding + bottomPadding)
    horizontalPadding: look.horizontalPadding
    verticalPadding: look.verticalPadding
    font: look.labelFont
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    // Screen readers activate a button through this action; without a handler it does nothing.
    Accessible.onPressAction: {
        if (control.enabled) {
            control.clicked();
        }
    }
    // Enter presses the focused button, as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: ButtonContent {
        text: control.text
        leadingIcon: control.leadingIcon
        trailingIcon: control.trailingIcon
        outlinedIcons: control.outlinedIcons
        iconSize: control.iconSize
        spacing: control.look.iconSpacing
        spinnerSize: control.look.spinnerSize
        busy: control.busy
        font: control.font
        color: control.faded ? Theme.interaction.disabledContent : control.contentColor
    }

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    background: Rectangle {
        radius: control.radius
        color: control.faded && control.containerColor.a > 0 ? Theme.interaction.disabledContainer : control.containerColor
        border.width: control.borderWidth
        border.color: control.borderColor

        StateLayer {
            radius: parent.radius
            color: control.contentColor
            hovered: control.enabled && control.hovered
            pressed: control.enabled && control.pressed
        }

        // Keyboard focus: a ring around the button, clear of it, so that it
        // shows on the page whatever colour the button itself has.
        Rectangle {
            readonly property real reach: Theme.interaction.focusRingGap + Theme.interaction.focusRingWidth
            anchors.fill: parent
            anchors.margins: -reach
            radius: control.radius + reach
            color: "transparent"
            border.width: Theme.interaction.focusRingWidth
            border.color: Theme.interaction.focusRingColor
            visible: control.visualFocus
        }
    }
}
