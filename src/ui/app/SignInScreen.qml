import QtQuick
import Tovana

// The sign-in screen, fed from the root state; TovanaApp loads it by file.
AuthPage {
    required property TovanaAppState appState

    services: appState.services
    hasPendingAuthorization: appState.hasPendingAuthorization
    storageProblem: appState.services.session.storageProblem
    onCancelAuthorizationRequested: appState.finishAuthorization()
}
