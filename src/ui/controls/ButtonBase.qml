import QtQuick
import QtQuick.Templates as T
import Tovana

// The shape every button shares: a container with an optional border, the
// hover and press highlight, a keyboard focus ring and the cross-fading
// content. The filled, outlined, text and icon buttons only set its looks.
T.Button {
    id: control

    property bool busy
    property string leadingIcon
    property string trailingIcon
    property real iconSize: 20
    property real radius
    property real minHeight
    property color containerColor: "transparent"
    property color contentColor: Theme.colors.onSurface
    property real borderWidth
    property color borderColor: "transparent"
    // Disabled for a reason other than its own request: drawn faded.
    readonly property bool faded: !enabled && !busy
    readonly property color fadedColor: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.38)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(minHeight, implicitContentHeight + topPadding + bottomPadding)
    horizontalPadding: 24
    verticalPadding: 8
    font: Theme.type.labelLarge.font
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    contentItem: ButtonContent {
        text: control.text
        leadingIcon: control.leadingIcon
        trailingIcon: control.trailingIcon
        iconSize: control.iconSize
        busy: control.busy
        font: control.font
        color: control.faded ? control.fadedColor : control.contentColor
    }

    background: Rectangle {
        radius: control.radius
        color: control.faded && control.containerColor.a > 0
               ? Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.12)
               : control.containerColor
        border.width: control.visualFocus ? 2 : control.borderWidth
        border.color: control.visualFocus ? Theme.colors.primary : control.borderColor

        StateLayer {
            radius: parent.radius
            color: control.contentColor
            hovered: control.enabled && control.hovered
            pressed: control.enabled && control.pressed
        }
    }
}
