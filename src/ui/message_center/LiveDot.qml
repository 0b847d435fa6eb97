import QtQuick
import Tovana

// A small dot with a soft glow of its own colour, green while messages
// arrive live. It does not animate.
Item {
    id: liveDot

    property color color: MessageCenterLook.live

    implicitWidth: 9
    implicitHeight: 9

    SoftGlow {
        anchors.fill: dot
        glowRadius: 4
        spread: 0.2
        cornerRadius: dot.radius + glowRadius
        color: Qt.alpha(liveDot.color, 0.45)
    }
    Rectangle {
        id: dot
        anchors.fill: parent
        radius: width / 2
        color: liveDot.color
    }
}
