import QtQuick
import QtQuick.Layouts
import Tovana

// The bar above the current section: its title and subtitle, the unread
// count, refresh, and on narrow windows the logo and the sign-out menu.
Rectangle {
    id: header

    property int unreadCount
    property string title
    property string subtitle
    // Said in the subtitle's place while messages do not arrive live; the
    // side bar's card says it in wide windows.
    property string liveProblem
    property bool compact

    signal refreshRequested
    signal signOutRequested

    objectName: "header"
    implicitHeight: 78
    color: Theme.colors.surface

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.colors.outline
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: header.compact ? 16 : 28
        anchors.rightMargin: header.compact ? 8 : 20
        anchors.bottomMargin: 1
        spacing: 10

        Logo {
            objectName: "headerLogo"
            visible: header.compact
            size: 38
            Layout.rightMargin: 2
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0

            StyledText {
                objectName: "headerTitle"
                Layout.fillWidth: true
                text: header.title
                textRole: Theme.type.titleLarge
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            StyledText {
                objectName: "headerSubtitle"
                Layout.fillWidth: true
                readonly property bool problem: header.compact && header.liveProblem.length > 0
                text: problem ? header.liveProblem : header.subtitle
                textRole: Theme.type.bodySmall
                color: problem ? MessageCenterLook.attention : Theme.colors.mutedText
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Rectangle {
            objectName: "unreadPill"
            visible: header.unreadCount > 0
            implicitWidth: pillText.implicitWidth + 20
            implicitHeight: 28
            radius: 14
            color: Theme.colors.primaryContainer

            StyledText {
                id: pillText
                anchors.centerIn: parent
                text: header.unreadCount + " 条未读"
                textRole: Theme.type.labelMedium
                font.weight: Font.DemiBold
                color: Theme.colors.onPrimaryContainer
                wrapMode: Text.NoWrap
            }
        }
        IconButton {
            objectName: "refreshButton"
            iconName: "refresh"
            toolTip: "刷新消息"
            onClicked: header.refreshRequested()
        }
        IconButton {
            id: moreButton
            objectName: "headerMenuButton"
            visible: header.compact
            iconName: "more_vert"
            toolTip: "更多操作"
            toolTipAllowed: !menu.visible
            onClicked: menu.popup(moreButton, moreButton.width - menu.implicitWidth, moreButton.height)

            SignOutMenu {
                id: menu
                onSignOutChosen: header.signOutRequested()
            }
        }
    }
}
