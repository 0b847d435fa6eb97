import QtQuick
import Tovana

// The navigation bar at the bottom of narrow windows: messages (with the
// unread count in its label) and the account number.
Rectangle {
    id: bar

    property int unreadTotal
    property int section: HomePageState.Messages

    signal sectionChosen(int section)

    objectName: "bottomNavigation"
    implicitHeight: Theme.navigationBar.height
    color: Theme.navigationBar.color
    Accessible.role: Accessible.PageTabList

    // Notices float above the bar rather than over its destinations.
    Component.onCompleted: TransientNotice.bottomClearance = Qt.binding(() => bar.height)
    Component.onDestruction: TransientNotice.bottomClearance = 0

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.colors.outline
    }

    Row {
        anchors.fill: parent

        NavDestination {
            objectName: "navMessages"
            width: parent.width / 2
            height: parent.height
            text: bar.unreadTotal > 0 ? "消息 (" + bar.unreadTotal + ")" : "消息"
            iconName: "inbox"
            selectedIconName: "inbox"
            selected: bar.section === HomePageState.Messages
            onClicked: bar.sectionChosen(HomePageState.Messages)
        }
        NavDestination {
            objectName: "navAccount"
            width: parent.width / 2
            height: parent.height
            text: "啾啾号"
            iconName: "alternate_email"
            selectedIconName: "badge"
            selected: bar.section === HomePageState.Account
            onClicked: bar.sectionChosen(HomePageState.Account)
        }
    }
}
