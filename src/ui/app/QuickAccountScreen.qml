import QtQuick
import Tovana

// The quick-account screen for a pending request, fed from the root state;
// TovanaApp loads it by file.
QuickAccountPage {
    required property TovanaAppState appState

    services: appState.services
    request: appState.pendingRequest
    onFinished: appState.finishAuthorization()
}
