import QtQuick
import QtQuick.Controls
import Tovana

// The message center, the screen of a signed-in person. Its state holds
// everything; the page shows one of three views (a spinner until the first
// load, the connection error, the two sections), the dialogs the state asks
// for, and the keyboard shortcuts.
Item {
    id: page

    required property TovanaAppState appState

    objectName: "homePage"

    HomePageState {
        id: homeState
        services: page.appState.services
        onMessageDialogRequested: message => messageDialog.show(message)
        onDeleteConfirmationRequested: title => deleteConfirmation.ask(title)
        onNoticeRequested: (text, error) => TransientNotice.show(text, error)
    }

    Loader {
        id: view
        anchors.fill: parent
        sourceComponent: homeState.view === HomePageState.Ready ? layout
                       : homeState.view === HomePageState.Error ? connectionError : loading
    }

    Component {
        id: loading

        Item {
            BusyIndicator {
                objectName: "loadingIndicator"
                anchors.centerIn: parent
                running: true
            }
        }
    }
    Component {
        id: connectionError

        ConnectionError {
            errorText: homeState.loadErrorText
            onRetryRequested: homeState.startLoad()
        }
    }
    Component {
        id: layout

        HomeLayout {
            pageState: homeState
        }
    }

    MessageDialog {
        id: messageDialog
    }
    DeleteConfirmation {
        id: deleteConfirmation
        onAnswered: confirmed => homeState.answerDeleteConfirmation(confirmed)
    }

    Shortcut {
        sequences: ["Ctrl+F"]
        enabled: homeState.view === HomePageState.Ready
        onActivated: view.item.focusSearch()
    }
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        onActivated: homeState.startLoad()
    }
}
