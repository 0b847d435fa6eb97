import QtQuick
import Tovana

// The filled, rounded surface behind every input, with the border that tells
// idle, focus and error.
Rectangle {
    id: surface

    property bool focused
    property bool hasError

    radius: Theme.input.radius
    color: Theme.input.fill
    border.width: focused ? Theme.input.focusBorderWidth : hasError ? Theme.input.errorBorderWidth : Theme.input.idleBorderWidth
    border.color: hasError ? Theme.input.errorBorderColor
                           : focused ? Theme.input.focusBorderColor : Theme.input.idleBorderColor
}
