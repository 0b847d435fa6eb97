import QtQuick
import Tovana

// The look of one message level, chosen by the level key the model gives
// ("success", "warning", "error"; anything else is the normal level).
QtObject {
    property string level

    readonly property color color: level === "success" ? MessageCenterLook.success
                                 : level === "warning" ? MessageCenterLook.warning
                                 : level === "error" ? MessageCenterLook.error : MessageCenterLook.normal
    readonly property string icon: level === "success" ? "check_circle_outline"
                                 : level === "warning" ? "warning_amber"
                                 : level === "error" ? "error_outline" : "notifications_none"
}
