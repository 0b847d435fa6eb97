import QtQuick
import QtQuick.Templates as T
import Tovana

// A tooltip in the theme's dark bubble, shown after a short hover: above its
// control, or, with `besideLeft`, level with it on its left (for a button
// inside a field, where above it would lie across the field's edge and
// whatever is above).
T.ToolTip {
    id: control

    property bool besideLeft

    x: parent ? (besideLeft ? -implicitWidth - Theme.tooltip.gap : (parent.width - implicitWidth) / 2) : 0
    y: besideLeft ? (parent ? (parent.height - implicitHeight) / 2 : 0) : -implicitHeight - Theme.tooltip.gap
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    margins: Theme.tooltip.margins
    verticalPadding: Theme.tooltip.verticalPadding
    horizontalPadding: Theme.tooltip.horizontalPadding
    delay: 500
    font.pixelSize: Theme.tooltip.textSize
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.tooltip.textColor
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        Accessible.name: text
    }

    background: Rectangle {
        color: Theme.tooltip.color
        radius: Theme.tooltip.radius
    }
}
