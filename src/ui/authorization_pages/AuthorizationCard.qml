import QtQuick
import QtQuick.Templates as T
import Tovana

// The white card both request pages draw their content on: rounded, a thin
// border and a soft shadow. It takes one child and sizes it to the room inside.
T.Control {
    id: card

    default property alias body: card.contentItem

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 28

    background: Item {
        ElevationShadow {
            anchors.fill: face
            elevation: 12
            radius: face.radius
            color: Qt.alpha(Theme.colors.onSurface, 0.07)
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: Theme.card.radius
            color: Theme.card.color
            border.width: Theme.card.borderWidth
            border.color: Theme.card.borderColor
        }
    }
}
