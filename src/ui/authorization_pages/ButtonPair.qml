import QtQuick
import Tovana

// The row of actions at the foot of a request card: an outlined secondary
// action, then the filled main one, the first taking `secondaryShare` of the
// width. While `busy` both are disabled and a spinner takes the place of the
// main one's icon; neither looks faded, so the pair reads as one busy row.
Item {
    id: pair

    property real secondaryShare: 1 / 3
    property string secondaryText
    property string secondaryIcon
    property string secondaryKey
    property string primaryText
    property string primaryIcon
    property bool primaryIconFirst
    property string primaryKey
    property bool busy
    readonly property real spacing: 12

    signal secondaryClicked
    signal primaryClicked

    implicitWidth: secondary.implicitWidth + spacing + primary.implicitWidth
    implicitHeight: Math.max(secondary.implicitHeight, primary.implicitHeight)

    OutlinedButton {
        id: secondary
        objectName: pair.secondaryKey
        width: Math.round((pair.width - pair.spacing) * pair.secondaryShare)
        height: pair.height
        horizontalPadding: 8
        text: pair.secondaryText
        leadingIcon: pair.secondaryIcon
        enabled: !pair.busy
        held: pair.busy
        onClicked: pair.secondaryClicked()
    }
    FilledButton {
        id: primary
        objectName: pair.primaryKey
        x: secondary.width + pair.spacing
        width: pair.width - x
        height: pair.height
        horizontalPadding: 8
        text: pair.primaryText
        busy: pair.busy
        enabled: !pair.busy
        onClicked: pair.primaryClicked()
        contentItem: BusyIconContent {
            text: primary.text
            iconName: pair.primaryIcon
            iconFirst: pair.primaryIconFirst
            iconSize: primary.iconSize
            spacing: primary.look.iconSpacing
            busy: primary.busy
            font: primary.font
            color: primary.contentColor
        }
    }
}
