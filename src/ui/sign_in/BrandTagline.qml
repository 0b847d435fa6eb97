import QtQuick
import Tovana

// The brand's tagline in small, spaced capitals, light on the brand green.
StyledText {
    text: "ONE NUMBER · EVERY MESSAGE"
    textRole: Theme.type.labelMedium
    font.weight: Font.DemiBold
    font.letterSpacing: 2.2
    color: Qt.rgba(1, 1, 1, 0.72)
    wrapMode: Text.NoWrap
}
