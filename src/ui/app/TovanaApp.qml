import QtQuick
import Tovana

// The root of the screens: shows the one the root state chose. A new screen key
// means a fresh screen, even when it is of the same kind.
Item {
    id: root

    required property TovanaAppState appState

    // Set here and in the handler below, never bound: a binding would build the
    // next screen on its own before the handler builds it again.
    Loader {
        id: screenLoader
        anchors.fill: parent
        Component.onCompleted: sourceComponent = root.componentFor(root.appState.screen)
    }

    Connections {
        target: root.appState
        function onScreenChanged() {
            screenLoader.sourceComponent = null;
            screenLoader.sourceComponent = root.componentFor(root.appState.screen);
        }
    }

    function componentFor(screen) {
        switch (screen) {
        case TovanaAppState.MessageCenter:
            return messageCenter;
        case TovanaAppState.Consent:
            return consent;
        case TovanaAppState.QuickAccount:
            return quickAccount;
        default:
            return signIn;
        }
    }

    Component {
        id: signIn
        AuthPage {
            api: root.appState.api
            hasPendingAuthorization: root.appState.hasPendingAuthorization
            storageProblem: root.appState.session.storageProblem
            onCancelAuthorizationRequested: root.appState.finishAuthorization()
        }
    }
    Component {
        id: messageCenter
        HomePage {
            appState: root.appState
        }
    }
    Component {
        id: consent
        AuthorizationPage {
            api: root.appState.api
            clipboard: root.appState.clipboard
            urlLauncher: root.appState.urlLauncher
            request: root.appState.pendingRequest
            onFinished: root.appState.finishAuthorization()
        }
    }
    Component {
        id: quickAccount
        QuickAccountPage {
            api: root.appState.api
            clipboard: root.appState.clipboard
            urlLauncher: root.appState.urlLauncher
            request: root.appState.pendingRequest
            onFinished: root.appState.finishAuthorization()
        }
    }
}
