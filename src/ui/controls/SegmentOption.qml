import QtQuick
import QtQuick.Templates as T
import Tovana

// One half of a SegmentedSwitch: raised and dark when selected, flat and
// grey when not; the change of look animates.
T.AbstractButton {
    id: option

    property bool selected
    readonly property int animationTime: 180

    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    font.pixelSize: 14
    font.weight: selected ? Font.DemiBold : Font.Medium
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected

    contentItem: Text {
        text: option.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font: option.font
        color: option.selected ? Theme.colors.onSurface : Theme.colors.mutedText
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
            elevation: 4
            radius: face.radius
            color: Qt.rgba(0, 0, 0, 0.08)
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
            radius: 10
            color: Qt.rgba(Theme.colors.surface.r, Theme.colors.surface.g, Theme.colors.surface.b, option.selected ? 1 : 0)
            border.width: option.visualFocus ? 2 : 0
            border.color: Theme.colors.primary
            Behavior on color {
                ColorAnimation {
                    duration: option.animationTime
                }
            }
        }
    }
}
