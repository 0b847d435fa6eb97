import QtQuick
import Tovana

// A button that is only an icon. Its tooltip is its label, so it is also
// what assistive technology announces.
ButtonBase {
    id: control

    property string iconName
    property string toolTip
    property color iconColor: Theme.iconButton.iconColor

    implicitWidth: 40
    implicitHeight: 40
    padding: 8
    iconSize: 22
    radius: Theme.iconButton.highlightRadius
    leadingIcon: iconName
    contentColor: iconColor
    Accessible.name: toolTip

    AppToolTip {
        visible: control.toolTip.length > 0 && control.hovered
        text: control.toolTip
    }
}
