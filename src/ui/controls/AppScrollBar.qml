import QtQuick
import QtQuick.Templates as T
import Tovana

// The theme's scroll bar: a thin rounded handle without a track, shown while
// its view scrolls or the pointer is on it, and not at all while nothing can
// scroll (a list that changes size then shows no bar flashing by).
T.ScrollBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 3
    // Zero until the view has measured its content: no bar then either.
    visible: control.policy !== T.ScrollBar.AlwaysOff && control.size > 0 && control.size < 1.0
    minimumSize: orientation === Qt.Horizontal ? height / width : width / height

    contentItem: Rectangle {
        readonly property real thickness: control.hovered || control.pressed ? 8 : 5

        implicitWidth: thickness
        implicitHeight: thickness
        radius: thickness / 2
        color: Theme.colors.mutedText
        opacity: control.active ? (control.pressed ? 0.7 : 0.45) : 0

        Behavior on implicitWidth {
            NumberAnimation {
                duration: 120
            }
        }
        Behavior on opacity {
            NumberAnimation {
                // Fades out a moment after the scrolling stops.
                duration: control.active ? 120 : 600
                easing.type: Easing.InQuad
            }
        }
    }
}
