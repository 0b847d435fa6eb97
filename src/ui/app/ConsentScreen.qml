import QtQuick
import Tovana

// The consent screen for a pending authorization request, fed from the root
// state; TovanaApp loads it by file.
AuthorizationPage {
    required property TovanaAppState appState

    api: appState.api
    clipboard: appState.clipboard
    urlLauncher: appState.urlLauncher
    request: appState.pendingRequest
    onFinished: appState.finishAuthorization()
}
