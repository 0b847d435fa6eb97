pragma Singleton
import QtQuick
import Tovana

// The few colours the message center adds to the theme: one per message
// level, the amber that asks for attention, and the green of a live service.
QtObject {
    readonly property color success: "#168864"
    readonly property color warning: "#D98216"
    readonly property color error: Theme.colors.error
    readonly property color normal: Theme.colors.primary
    readonly property color attention: warning
    readonly property color live: "#1FB57A"
    // Fills are the accent itself at this opacity.
    readonly property real tintOpacity: 0.1
}
