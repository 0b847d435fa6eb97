import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovana

// Whether the client starts with the person's session, quietly in the tray.
Rectangle {
    id: card

    required property AppServices services

    objectName: "launchAtLoginCard"
    implicitHeight: row.implicitHeight + 40
    radius: Theme.card.radius
    color: Theme.card.color
    border.width: Theme.card.borderWidth
    border.color: Theme.card.borderColor
    visible: setting.available

    LaunchAtLoginState {
        id: setting
        services: card.services
        onNoticeRequested: (text, error) => TransientNotice.show(text, error)
    }
    // Read anew whenever the page comes into view: the system's settings may have changed it.
    onVisibleChanged: if (visible) setting.refresh()

    function choose(on) {
        setting.setEnabled(on)
        // A toggle breaks the binding; after the answer it shows the truth again.
        toggle.checked = Qt.binding(() => setting.enabled)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 20
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            StyledText {
                Layout.fillWidth: true
                text: "开机时自动启动"
                textRole: Theme.type.titleSmall
            }
            StyledText {
                Layout.fillWidth: true
                text: "登录系统后在通知区域后台运行"
            }
        }
        Switch {
            id: toggle
            objectName: "launchAtLoginSwitch"
            checked: setting.enabled
            Accessible.name: "开机时自动启动"
            Accessible.description: "登录系统后在通知区域后台运行"
            // Pointer and Space toggle it; a screen reader presses it.
            onToggled: card.choose(checked)
            Accessible.onPressAction: card.choose(!setting.enabled)
            Accessible.onToggleAction: card.choose(!setting.enabled)

            // Drawn here: the style's handle is white on the white card, its shadow missing without a GPU.
            indicator: Rectangle {
                implicitWidth: 44
                implicitHeight: 24
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                radius: height / 2
                color: toggle.checked ? Theme.colors.primary : Theme.colors.outline
                border.width: toggle.visualFocus ? Theme.interaction.focusRingWidth : 0
                border.color: Theme.interaction.focusRingColor

                Rectangle {
                    width: 18
                    height: 18
                    radius: 9
                    x: toggle.checked ? parent.width - width - 3 : 3
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.colors.onPrimary

                    Behavior on x {
                        NumberAnimation {
                            duration: 120
                            easing.type: Easing.OutCubic
                        }
                    }
                }
            }
        }
    }
}
