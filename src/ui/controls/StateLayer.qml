import QtQuick

// The hover and press highlight of a control: its content colour laid over
// its shape, fainter on hover, stronger on press.
Rectangle {
    id: layer

    property bool hovered
    property bool pressed

    anchors.fill: parent
    opacity: pressed ? 0.12 : hovered ? 0.08 : 0
    Behavior on opacity {
        NumberAnimation {
            duration: 120
        }
    }
}
