import QtQuick
import Tovana

// One glyph of the Material icon font, named by its ligature ("visibility").
// Decoration only: the control around it carries the accessible name.
Text {
    id: icon

    property string name
    property real size: 20

    width: size
    height: size
    text: name
    textFormat: Text.PlainText
    font.family: Theme.iconFamily
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    color: Theme.colors.onSurface
    Accessible.ignored: true
}
