import QtQuick
import Tovana

// The sign-in and registration screen, shown while nobody is signed in. From
// 920 wide the brand story stands beside the form (11 : 9); below, a compact
// brand strip sits above it.
Item {
    id: page

    required property AppServices services
    property bool hasPendingAuthorization
    // Why the keyring could not be reached at start-up; empty when it could.
    property string storageProblem
    readonly property bool wide: width >= 920

    // The person gives up the authorization request that waits for sign-in.
    signal cancelAuthorizationRequested

    AuthPageState {
        id: pageState
        services: page.services
        onNoticeRequested: (text, error) => TransientNotice.show(text, error)
    }

    Loader {
        id: brand
        width: page.wide ? Math.round(page.width * 11 / 20) : page.width
        height: page.wide ? page.height : 118
        sourceComponent: page.wide ? brandStory : compactBrand
    }

    AuthFormPane {
        x: page.wide ? brand.width : 0
        y: page.wide ? 0 : brand.height
        width: page.width - x
        height: page.height - y
        pageState: pageState
        hasPendingAuthorization: page.hasPendingAuthorization
        storageProblem: page.storageProblem
        onCancelAuthorizationRequested: page.cancelAuthorizationRequested()
    }

    Component {
        id: brandStory
        BrandStory {}
    }
    Component {
        id: compactBrand
        CompactBrand {}
    }
}
