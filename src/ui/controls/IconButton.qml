import QtQuick
import Tovana

// A button that is only an icon. Its tooltip is its label, so it is also
// what assistive technology announces.
ButtonBase {
    id: control

    property string iconName
    property string toolTip
    // Off while what the button opened is showing: the tooltip would lie on top of it.
    property bool toolTipAllowed: true
    // The tooltip on the button's left instead of above it.
    property bool toolTipBesideLeft
    property color iconColor: Theme.iconButton.iconColor

    implicitWidth: Theme.iconButton.size
    implicitHeight: Theme.iconButton.size
    // All four sides, so the icon sits in the middle of its highlight and focus ring.
    horizontalPadding: Theme.iconButton.padding
    verticalPadding: Theme.iconButton.padding
    iconSize: Theme.iconButton.iconSize
    radius: Theme.iconButton.highlightRadius
    leadingIcon: iconName
    contentColor: iconColor
    Accessible.name: toolTip

    // The tooltip is made on the first hover and then kept: it is a popup,
    // and the first popup of a window costs Qt some milliseconds that a
    // screen's first frame need not wait for.
    Loader {
        active: (control.hovered && control.toolTip.length > 0) || status === Loader.Ready
        sourceComponent: AppToolTip {
            objectName: "iconButtonToolTip"
            parent: control
            visible: control.toolTip.length > 0 && control.hovered && control.toolTipAllowed
            text: control.toolTip
            besideLeft: control.toolTipBesideLeft
        }
    }
}
