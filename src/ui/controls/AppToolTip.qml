import QtQuick
import QtQuick.Templates as T
import Tovana

// A tooltip in the theme's dark bubble, shown after a short hover.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - Theme.tooltip.gap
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
