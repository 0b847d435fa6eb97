import QtQuick
import Tovana

// The filled, rounded surface behind every input, with the border that tells
// idle, focus and error. Borders are drawn in whole pixels, so a 1.5 px focus
// border would show as 2: the whole pixels are the border, the rest a faint
// pixel just inside it.
Rectangle {
    id: surface

    property bool focused
    property bool hasError

    readonly property real outlineWidth: focused ? Theme.input.focusBorderWidth
                                                 : hasError ? Theme.input.errorBorderWidth : Theme.input.idleBorderWidth
    readonly property real outlineRest: outlineWidth - Math.floor(outlineWidth)

    radius: Theme.input.radius
    color: Theme.input.fill
    border.width: Math.floor(outlineWidth)
    border.color: hasError ? Theme.input.errorBorderColor
                           : focused ? Theme.input.focusBorderColor : Theme.input.idleBorderColor

    Rectangle {
        anchors.fill: parent
        anchors.margins: surface.border.width
        visible: surface.outlineRest > 0
        radius: Math.max(0, surface.radius - surface.border.width)
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(surface.border.color.r, surface.border.color.g, surface.border.color.b, surface.outlineRest)
    }
}
