import QtQuick
import Tovana

// The two sections with their frame. From 900 wide: the side bar beside the
// header and the page; below: the compact header, the page and the bottom
// navigation bar. The pages stay alive across both layouts and cross-fade
// when the section changes.
Item {
    id: layout

    required property HomePageState pageState
    readonly property bool wide: width >= 900
    readonly property bool onMessages: pageState.section === HomePageState.Messages

    function focusSearch() {
        pageState.section = HomePageState.Messages;
        messagesPage.focusSearch();
    }

    objectName: "homeLayout"

    Loader {
        id: sideBar
        active: layout.wide
        width: active ? 244 : 0
        height: parent.height
        sourceComponent: SideBar {
            displayName: layout.pageState.displayName
            initial: layout.pageState.initial
            unreadTotal: layout.pageState.inbox.unreadTotal
            section: layout.pageState.section
            liveStatus: layout.pageState.liveStream.status
            liveTitle: layout.pageState.liveStream.title
            liveDetail: layout.pageState.liveStream.detail
            onSectionChosen: section => layout.pageState.section = section
            onSignOutRequested: layout.pageState.signOut()
        }
    }

    Header {
        id: header
        x: sideBar.width
        width: parent.width - x
        height: implicitHeight
        compact: !layout.wide
        title: layout.onMessages ? "消息中心" : "我的啾啾号"
        subtitle: layout.onMessages ? "实时接收属于你的每一条通知" : "管理并分享你的专属接收号码"
        unreadCount: layout.onMessages ? layout.pageState.inbox.unreadTotal : 0
        liveProblem: layout.pageState.liveStream.status === LiveStream.Live ? "" : layout.pageState.liveStream.title + " · " + layout.pageState.liveStream.detail
        onRefreshRequested: layout.pageState.startLoad()
        onSignOutRequested: layout.pageState.signOut()
    }

    Item {
        id: sections
        x: sideBar.width
        y: header.height
        width: parent.width - x
        height: parent.height - y - (navigation.active ? navigation.height : 0)

        MessagesPage {
            id: messagesPage
            anchors.fill: parent
            pageState: layout.pageState
            wide: layout.wide
            // Incoming pages ease out, outgoing ones ease in.
            opacity: layout.onMessages ? 1 : 0
            visible: opacity > 0
            enabled: layout.onMessages
            Behavior on opacity {
                NumberAnimation {
                    duration: 220
                    easing.type: layout.onMessages ? Easing.OutCubic : Easing.InCubic
                }
            }
        }
        // The account section is made the first time it is chosen and then
        // kept: many visits never open it. The loader carries the fade, so
        // the first opening fades in like every later one.
        Loader {
            anchors.fill: parent
            active: !layout.onMessages || status === Loader.Ready
            opacity: layout.onMessages ? 0 : 1
            visible: opacity > 0
            enabled: !layout.onMessages
            Behavior on opacity {
                NumberAnimation {
                    duration: 220
                    easing.type: layout.onMessages ? Easing.InCubic : Easing.OutCubic
                }
            }
            sourceComponent: AccountPage {
                pageState: layout.pageState
                wide: layout.wide
            }
        }
    }

    Loader {
        id: navigation
        active: !layout.wide
        anchors.bottom: parent.bottom
        width: parent.width
        height: Theme.navigationBar.height
        sourceComponent: BottomNavigation {
            unreadTotal: layout.pageState.inbox.unreadTotal
            section: layout.pageState.section
            onSectionChosen: section => layout.pageState.section = section
        }
    }
}
