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

    // The dialogs are made the first time they are asked for, then kept:
    // many visits open neither, and a popup is a whole tree of objects.
    Loader {
        id: messageDialog

        property message shown

        active: false
        sourceComponent: MessageDialog {
            message: messageDialog.shown
        }

        function show(message) {
            shown = message;
            active = true;
            item.show();
        }
    }
    Loader {
        id: deleteConfirmation
        active: false
        sourceComponent: DeleteConfirmation {
            onAnswered: confirmed => homeState.answerDeleteConfirmation(confirmed)
        }

        function ask(title) {
            active = true;
            item.ask(title);
        }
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
