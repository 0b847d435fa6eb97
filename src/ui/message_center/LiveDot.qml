import QtQuick
import Qt5Compat.GraphicalEffects
import Tovana

// A small green dot with a soft glow of its own colour. It does not animate:
// it says the service is on, not how the connection fares.
Item {
    implicitWidth: 9
    implicitHeight: 9

    RectangularGlow {
        anchors.fill: dot
        glowRadius: 4
        spread: 0.2
        cornerRadius: dot.radius + glowRadius
        color: MessageCenterLook.live
        opacity: 0.45
    }
    Rectangle {
        id: dot
        anchors.fill: parent
        radius: width / 2
        color: MessageCenterLook.live
    }
}
