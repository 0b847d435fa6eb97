import QtQuick
import Tovana

// Text in one role of the theme's type scale: its font, colour and line
// height. Body medium unless told otherwise.
Text {
    id: label

    property textStyle textRole: Theme.type.bodyMedium

    font: textRole.font
    color: textRole.color
    // The theme gives line height as a multiple of the size, as the type scale does.
    lineHeightMode: textRole.lineHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: textRole.lineHeight > 0 ? Math.round(textRole.font.pixelSize * textRole.lineHeight) : 1
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
