import QtQuick
import QtQuick.Controls
import Tovana

// The pop-up menu behind the identity row and the compact header's dots:
// one item, "退出登录".
Menu {
    id: menu

    signal signOutChosen

    background: PopupSurface {}

    MenuItem {
        objectName: "signOutItem"
        text: "退出登录"
        Accessible.name: text
        // A click closes the menu by itself; a screen reader's press must too.
        Accessible.onPressAction: {
            menu.close();
            menu.signOutChosen();
        }
        onTriggered: menu.signOutChosen()
    }
}
