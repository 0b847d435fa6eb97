import QtQuick
import Tovana

// The messages section: on wide windows the two summary cards, then the
// message list panel, at most 960 wide.
RefreshablePage {
    id: page

    required property HomePageState pageState
    property bool wide

    function focusSearch() {
        page.flickable.contentY = 0;
        panel.focusSearch();
    }

    objectName: "messagesPage"
    maxContentWidth: 960
    sideMargin: wide ? 28 : 12
    verticalMargin: wide ? 24 : 12
    refreshing: pageState.inbox.loading
    onRefreshRequested: pageState.startLoad()

    MessageSummary {
        width: parent.width
        visible: page.wide
        unreadTotal: page.pageState.inbox.unreadTotal
        allTotal: page.pageState.inbox.allTotal
    }
    MessagePanel {
        id: panel
        width: parent.width
        pageState: page.pageState
        compact: !page.wide
        flickable: page.flickable
    }
}
