pragma Singleton
import QtQuick
import Tovana

// The few colours the message center adds to the theme: the amber that asks
// for attention and the green of a live service. The levels' colours are in
// MessageLevels.
QtObject {
    readonly property color attention: "#D98216"
    readonly property color live: "#1FB57A"
    // Fills are the accent itself at this opacity.
    readonly property real tintOpacity: 0.1
}
