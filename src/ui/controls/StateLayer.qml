import QtQuick
import Tovana

// The hover and press highlight of a control: its content colour laid over
// its shape, fainter on hover, stronger on press.
Rectangle {
    id: layer

    property bool hovered
    property bool pressed

    anchors.fill: parent
    opacity: pressed ? Theme.interaction.pressOpacity : hovered ? Theme.interaction.hoverOpacity : 0
    Behavior on opacity {
        NumberAnimation {
            duration: 120
        }
    }
}
