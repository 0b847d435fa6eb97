import QtQuick
import Tovana

// The lightly tinted, thinly bordered panel that sets facts apart inside a
// request card: the shared account, the user name, the account number.
Rectangle {
    radius: 14
    color: Qt.alpha(Theme.colors.primary, 0.04)
    border.width: Theme.hairline
    border.color: Theme.colors.outline
}
