import QtQuick
import Tovana
import QtQuick.Controls

// Stands in for a screen that is not built yet; it only names the screen.
Item {
    id: placeholder

    required property string title

    Label {
        anchors.centerIn: parent
        text: placeholder.title
        font.pixelSize: 28
        Accessible.name: text
    }
}
