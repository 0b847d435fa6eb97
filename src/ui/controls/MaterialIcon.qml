import QtQuick
import Tovana

// One glyph of the Material icon fonts, named by its ligature ("visibility"),
// filled or, with `outlined`, in the outlined style. Decoration only: the
// control around it carries the accessible name.
Text {
    id: icon

    property string name
    property real size: 20
    property bool outlined

    width: size
    height: size
    text: name
    textFormat: Text.PlainText
    font.family: outlined ? Theme.outlinedIconFamily : Theme.iconFamily
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    color: Theme.colors.onSurface
    Accessible.ignored: true
}
