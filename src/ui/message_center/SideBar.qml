import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tovana

// The column at the left of wide windows: brand, the two sections, the
// service status and the signed-in person with the sign-out menu.
Rectangle {
    id: bar

    property string displayName
    property string initial
    property int unreadTotal
    property int section: HomePageState.Messages
    property int liveStatus: LiveStream.Live
    property string liveTitle
    property string liveDetail

    signal sectionChosen(int section)
    signal signOutRequested

    objectName: "sideBar"
    implicitWidth: 244
    color: Theme.colors.surface

    // Notices centre on the content beside the bar.
    Component.onCompleted: TransientNotice.leftPanel = bar
    Component.onDestruction: {
        if (TransientNotice.leftPanel === bar) {
            TransientNotice.leftPanel = null;
        }
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.colors.outline
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        anchors.rightMargin: 19
        spacing: 6

        RowLayout {
            Layout.bottomMargin: 22
            Layout.leftMargin: 4
            spacing: 12

            Logo {
                size: 42
            }
            StyledText {
                Layout.fillWidth: true
                text: "鸣啾啾"
                textRole: Theme.type.titleLarge
                font.weight: Font.Bold
                wrapMode: Text.NoWrap
            }
        }

        NavItem {
            objectName: "navMessages"
            Layout.fillWidth: true
            text: "消息中心"
            iconName: "inbox"
            selectedIconName: "inbox"
            badge: bar.unreadTotal
            selected: bar.section === HomePageState.Messages
            onClicked: bar.sectionChosen(HomePageState.Messages)
        }
        NavItem {
            objectName: "navAccount"
            Layout.fillWidth: true
            text: "我的啾啾号"
            iconName: "alternate_email"
            selectedIconName: "badge"
            selected: bar.section === HomePageState.Account
            onClicked: bar.sectionChosen(HomePageState.Account)
        }

        Item {
            Layout.fillHeight: true
        }

        // Whether new messages arrive as they come: green while they do,
        // amber while the connection is being made again, muted when only
        // the desktop's notifications are missing.
        Rectangle {
            objectName: "serviceStatus"
            Accessible.role: Accessible.StaticText
            Accessible.name: bar.liveTitle + "，" + bar.liveDetail
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            implicitHeight: statusText.implicitHeight + 28
            radius: 16
            color: Theme.colors.pageBackground
            border.width: Theme.hairline
            border.color: Theme.colors.outline

            RowLayout {
                id: statusText
                anchors.fill: parent
                anchors.margins: 14
                spacing: 12

                LiveDot {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 7
                    color: bar.liveStatus === LiveStream.Live ? MessageCenterLook.live
                         : bar.liveStatus === LiveStream.Reconnecting ? MessageCenterLook.attention : Theme.colors.mutedText
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    StyledText {
                        Layout.fillWidth: true
                        text: bar.liveTitle
                        Accessible.ignored: true
                        textRole: Theme.type.titleSmall
                        font.weight: Font.DemiBold
                    }
                    StyledText {
                        Layout.fillWidth: true
                        text: bar.liveDetail
                        // A longer detail breaks evenly rather than leaving one character alone.
                        balanced: true
                        Accessible.ignored: true
                        textRole: Theme.type.bodySmall
                        color: Theme.colors.mutedText
                    }
                }
            }
        }

        T.AbstractButton {
            id: identity
            objectName: "identityRow"
            Layout.fillWidth: true
            implicitHeight: 56
            padding: 8
            focusPolicy: Qt.StrongFocus
            Accessible.name: bar.displayName
            Accessible.onPressAction: identity.clicked()
            // Beside the row, over the content, its foot level with the row's:
            // above it, the menu would lie over part of the status card.
            onClicked: menu.popup(identity, identity.width + 8, identity.height - menu.implicitHeight)

            contentItem: RowLayout {
                spacing: 10

                Rectangle {
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 18
                    color: Theme.colors.primaryContainer

                    Text {
                        objectName: "avatarInitial"
                        anchors.centerIn: parent
                        text: bar.initial
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: Theme.colors.onPrimaryContainer
                        Accessible.ignored: true
                    }
                }
                Text {
                    objectName: "identityName"
                    Layout.fillWidth: true
                    text: bar.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.colors.onSurface
                    Accessible.ignored: true
                }
                MaterialIcon {
                    name: "more_horiz"
                    size: 20
                    color: Theme.colors.mutedText
                }
            }

            background: Rectangle {
                radius: 14
                color: "transparent"
                border.width: identity.visualFocus ? Theme.interaction.focusRingWidth : 0
                border.color: Theme.interaction.focusRingColor

                StateLayer {
                    radius: parent.radius
                    color: Theme.colors.onSurface
                    hovered: identity.hovered
                    pressed: identity.pressed
                }
            }

            SignOutMenu {
                id: menu
                onSignOutChosen: bar.signOutRequested()
            }
        }
    }
}
