import QtQuick
import QtQuick.Templates as T
import Tovana

// One destination of the bottom navigation bar: the icon on its indicator
// pill when selected, the label always shown under it. Announced as a page
// tab whose checked state is `selected`.
T.TabButton {
    id: destination

    property string iconName
    property string selectedIconName
    property bool selected

    focusPolicy: Qt.StrongFocus
    // The state alone decides which destination is selected: a click only asks,
    // and siblings do not uncheck each other.
    checkable: true
    autoExclusive: false
    checked: selected
    onToggled: checked = Qt.binding(() => destination.selected)
    Accessible.name: text
    Accessible.onPressAction: destination.activate()
    Accessible.onToggleAction: destination.activate()

    function activate() {
        if (destination.enabled) {
            destination.clicked();
        }
    }

    readonly property color contentColor: selected ? Theme.colors.onPrimaryContainer : Theme.colors.mutedText

    contentItem: Item {
        Rectangle {
            id: indicator
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 60
            height: 30
            radius: 15
            color: destination.selected ? Theme.navigationBar.indicatorColor : Qt.alpha(Theme.navigationBar.indicatorColor, 0)
            border.width: destination.visualFocus ? Theme.interaction.focusRingWidth : 0
            border.color: Theme.interaction.focusRingColor
            Behavior on color {
                ColorAnimation {
                    duration: 200
                }
            }

            StateLayer {
                radius: parent.radius
                color: destination.contentColor
                hovered: destination.hovered
                pressed: destination.pressed
            }
            MaterialIcon {
                anchors.centerIn: parent
                name: destination.selected ? destination.selectedIconName : destination.iconName
                outlined: !destination.selected
                size: 22
                color: destination.contentColor
            }
        }
        Text {
            anchors.top: indicator.bottom
            anchors.topMargin: 4
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: destination.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 12
            font.weight: destination.selected ? Font.DemiBold : Font.Medium
            color: destination.selected ? Theme.colors.onSurface : Theme.colors.mutedText
            Accessible.ignored: true
        }
    }
}
