import QtQuick
import QtQuick.Templates as T

// Gives the keyboard focus back, when `popup` closes, to the item that had it
// when the popup opened, so someone on the keyboard carries on where they were
// (on the same tile of the list) instead of on the bare window.
QtObject {
    id: keeper

    required property T.Popup popup
    property Item previous

    readonly property Connections connections: Connections {
        target: keeper.popup

        function onAboutToShow() {
            keeper.previous = keeper.popup.parent ? keeper.popup.parent.Window.activeFocusItem : null;
        }
        function onClosed() {
            if (keeper.previous && keeper.previous.visible) {
                keeper.previous.forceActiveFocus(Qt.PopupFocusReason);
            }
            keeper.previous = null;
        }
    }
}
