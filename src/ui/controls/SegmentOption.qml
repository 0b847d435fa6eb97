import QtQuick
import QtQuick.Templates as T
import Tovana

// One option of a SegmentedSwitch: raised and dark when selected, flat and
// grey when not; the change of look animates. Only the option not chosen
// invites a tap: the hand pointer and a tint on hover and press. A screen
// reader meets it as a radio button, checked when selected.
T.RadioButton {
    id: option

    property bool selected
    readonly property int animationTime: 180

    implicitHeight: Theme.segmentedSwitch.optionHeight
    focusPolicy: Qt.StrongFocus
    font.pixelSize: Theme.segmentedSwitch.labelSize
    font.weight: selected ? Font.DemiBold : Font.Medium
    // The button's own checked state is what the accessibility bridge reads
    // (it overrides Accessible.checked), so it mirrors `selected`. A click
    // checks it by itself, but the owner of the choice decides and may refuse,
    // so it goes back to mirroring.
    autoExclusive: false
    checked: selected
    onToggled: checked = Qt.binding(() => option.selected)
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: option.activate()
    Accessible.onToggleAction: option.activate()

    function activate() {
        if (option.enabled) {
            option.clicked();
        }
    }

    HoverHandler {
        cursorShape: option.selected ? Qt.ArrowCursor : Qt.PointingHandCursor
    }

    contentItem: Text {
        text: option.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font: option.font
        color: option.selected ? Theme.segmentedSwitch.selectedTextColor : Theme.segmentedSwitch.unselectedTextColor
        Accessible.ignored: true
        Behavior on color {
            ColorAnimation {
                duration: option.animationTime
            }
        }
    }

    background: Item {
        ElevationShadow {
            anchors.fill: face
            elevation: Theme.segmentedSwitch.shadowElevation
            radius: face.radius
            color: Theme.segmentedSwitch.shadowColor
            opacity: option.selected ? 1 : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: option.animationTime
                }
            }
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: Theme.segmentedSwitch.optionRadius
            color: option.selected ? Theme.segmentedSwitch.selectedColor : Theme.segmentedSwitch.unselectedColor
            border.width: option.visualFocus ? Theme.interaction.focusRingWidth : 0
            border.color: Theme.interaction.focusRingColor
            Behavior on color {
                ColorAnimation {
                    duration: option.animationTime
                }
            }

            StateLayer {
                radius: face.radius
                color: Theme.segmentedSwitch.unselectedTextColor
                hovered: option.hovered && !option.selected
                pressed: option.pressed && !option.selected
            }
        }
    }
}
