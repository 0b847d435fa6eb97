import QtQuick
import QtQuick.Layouts
import Tovana

// One figure of the inbox on a card: an icon tile in the card's accent, then
// the number large and its label small.
Rectangle {
    id: card

    property string iconName
    property string value
    property string label
    property color accent: Theme.colors.primary

    implicitHeight: 140
    radius: Theme.card.radius
    color: Theme.card.color
    border.width: Theme.card.borderWidth
    border.color: Theme.card.borderColor
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    Rectangle {
        x: 20
        y: 20
        width: 40
        height: 40
        radius: 12
        color: Qt.alpha(card.accent, MessageCenterLook.tintOpacity)

        MaterialIcon {
            anchors.centerIn: parent
            name: card.iconName
            size: 22
            color: card.accent
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        spacing: 0

        StyledText {
            Layout.fillWidth: true
            text: card.value
            textRole: Theme.type.headlineMedium
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        StyledText {
            Layout.fillWidth: true
            text: card.label
            textRole: Theme.type.bodySmall
            color: Theme.colors.mutedText
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
