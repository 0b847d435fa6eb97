import QtQuick
import QtQuick.Controls
import Tovana

// Text in one role of the theme's type scale: its size, weight, letter
// spacing, colour and line height. Body medium unless told otherwise. The
// families come from the window's font, which is the theme's; a user may
// still override single font properties (font.pixelSize: 44).
Label {
    id: label

    property textStyle textRole: Theme.type.bodyMedium
    // Short texts that may wrap: lines of about equal length, never a lone
    // character on the last one. Needs a width from outside (an anchor or a
    // layout), since it narrows the room the text wraps in.
    property bool balanced
    readonly property real balancingRest: balanced && width > 0
                                          ? width - LineBalancer.balancedWidth(text, font, width, wrapMode) : 0

    font.pixelSize: textRole.font.pixelSize
    font.weight: textRole.font.weight
    font.letterSpacing: textRole.font.letterSpacing
    color: textRole.color
    // The theme gives line height as a multiple of the size, as the type scale does.
    lineHeightMode: textRole.lineHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: textRole.lineHeight > 0 ? Math.round(font.pixelSize * textRole.lineHeight) : 1
    wrapMode: Text.Wrap
    leftPadding: horizontalAlignment === Text.AlignHCenter ? balancingRest / 2 : 0
    rightPadding: horizontalAlignment === Text.AlignHCenter ? balancingRest / 2 : balancingRest
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
