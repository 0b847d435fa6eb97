import QtQuick
import Tovana

// The account section: the account number card, the switch for starting with
// the session and the guide, at most 760 wide.
RefreshablePage {
    id: page

    required property HomePageState pageState
    property bool wide

    objectName: "accountPage"
    maxContentWidth: 760
    sideMargin: wide ? 28 : 12
    verticalMargin: wide ? 24 : 12
    refreshing: pageState.inbox.loading
    onRefreshRequested: pageState.startLoad()

    AccountCard {
        width: parent.width
        account: page.pageState.account
        onCopyRequested: page.pageState.startCopyAccount()
    }
    LaunchAtLoginCard {
        width: parent.width
        services: page.pageState.services
    }
    AccountGuide {
        width: parent.width
    }
}
