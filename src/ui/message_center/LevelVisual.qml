import QtQuick
import Tovana

// The look of one message level (a MessageLevels look: colour, icon, label).
QtObject {
    // A Message::Level, as the list model and the dialog give it.
    property int level

    readonly property levelLook look: MessageLevels.look(level)
    readonly property color color: look.color
    readonly property string icon: look.icon
}
