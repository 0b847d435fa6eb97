import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tovana

// One destination of the side bar: icon, label and an optional count. The
// selected one sits on the pale tint in dark green. Announced as a page tab
// whose checked state is `selected`.
T.TabButton {
    id: item

    property string iconName
    property string selectedIconName
    property int badge
    property bool selected

    implicitHeight: 48
    horizontalPadding: 14
    focusPolicy: Qt.StrongFocus
    // The state alone decides which destination is selected: a click only asks,
    // and siblings do not uncheck each other.
    checkable: true
    autoExclusive: false
    checked: selected
    onToggled: checked = Qt.binding(() => item.selected)
    Accessible.name: badge > 0 ? text + " " + badge : text
    Accessible.onPressAction: item.activate()
    Accessible.onToggleAction: item.activate()

    function activate() {
        if (item.enabled) {
            item.clicked();
        }
    }

    readonly property color contentColor: selected ? Theme.colors.onPrimaryContainer : Theme.colors.mutedText

    contentItem: RowLayout {
        spacing: 12

        MaterialIcon {
            name: item.selected ? item.selectedIconName : item.iconName
            outlined: !item.selected
            size: 22
            color: item.contentColor
        }
        Text {
            Layout.fillWidth: true
            text: item.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: item.selected ? Font.DemiBold : Font.Medium
            color: item.contentColor
            Accessible.ignored: true
        }
        Rectangle {
            objectName: "navBadge"
            visible: item.badge > 0
            implicitWidth: Math.max(22, badgeText.implicitWidth + 12)
            implicitHeight: 22
            radius: 11
            color: Theme.colors.primary

            StyledText {
                id: badgeText
                anchors.centerIn: parent
                text: item.badge
                textRole: Theme.type.labelMedium
                font.weight: Font.DemiBold
                wrapMode: Text.NoWrap
                color: Theme.colors.onPrimary
                Accessible.ignored: true
            }
        }
    }

    background: Rectangle {
        radius: 14
        color: item.selected ? Theme.colors.primaryContainer : Qt.alpha(Theme.colors.primaryContainer, 0)
        border.width: item.visualFocus ? Theme.interaction.focusRingWidth : 0
        border.color: Theme.interaction.focusRingColor
        Behavior on color {
            ColorAnimation {
                duration: 200
            }
        }

        StateLayer {
            radius: parent.radius
            color: item.contentColor
            hovered: item.hovered && !item.selected
            pressed: item.pressed
        }
    }
}
