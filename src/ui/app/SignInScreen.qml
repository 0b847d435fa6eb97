import QtQuick
import Tovana

// The sign-in screen, fed from the root state; TovanaApp loads it by file.
AuthPage {
    required property TovanaAppState appState

    api: appState.api
    hasPendingAuthorization: appState.hasPendingAuthorization
    storageProblem: appState.session.storageProblem
    onCancelAuthorizationRequested: appState.finishAuthorization()
}
