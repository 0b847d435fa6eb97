import QtQuick
import Tovana

// The white, lifted surface of the drop-down lists and pop-up menus. The
// shadow sits behind a plain rectangle, so the surface stays drawn where the
// renderer has no shader effects.
Item {
    implicitWidth: 200
    implicitHeight: 48

    ElevationShadow {
        anchors.fill: face
        elevation: 8
        radius: face.radius
        color: Theme.dialog.shadowColor
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: 12
        color: Theme.colors.surface
        border.width: Theme.hairline
        border.color: Theme.colors.outline
    }
}
