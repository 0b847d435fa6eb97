import QtQuick
import Tovana

// The consent screen for a pending authorization request, fed from the root
// state; TovanaApp loads it by file.
AuthorizationPage {
    required property TovanaAppState appState

    services: appState.services
    request: appState.pendingRequest
    onFinished: appState.finishAuthorization()
}
