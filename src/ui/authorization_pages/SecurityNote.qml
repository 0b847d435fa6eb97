import QtQuick
import Tovana

// A note of the quick account page on where the password goes: the shield
// beside a small muted text.
PrivacyNote {
    iconName: "shield"
}
