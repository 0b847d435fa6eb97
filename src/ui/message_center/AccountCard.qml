import QtQuick
import QtQuick.Layouts
import Tovana

// The account number on a green card, with its copy button. The number is
// shown exactly as the service gave it.
Rectangle {
    id: card

    property string account

    signal copyRequested

    objectName: "accountCard"
    implicitHeight: 220
    radius: 24
    // Two crossing gradients read as one running from the top left to the bottom right.
    gradient: Gradient {
        GradientStop {
            position: 0
            color: Theme.colors.onPrimaryContainer
        }
        GradientStop {
            position: 1
            color: Theme.colors.primary
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Qt.alpha(Theme.colors.onPrimaryContainer, 0.55)
            }
            GradientStop {
                position: 1
                color: Qt.alpha(Theme.colors.primary, 0)
            }
        }
    }

    Image {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 18
        width: 110
        height: 110
        source: Theme.logoSource
        sourceSize.width: 220
        sourceSize.height: 220
        fillMode: Image.PreserveAspectFit
        opacity: 0.12
        Accessible.ignored: true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 0

        RowLayout {
            spacing: 8

            MaterialIcon {
                name: "verified_user"
                size: 20
                color: Qt.alpha(Theme.colors.onPrimary, 0.9)
            }
            StyledText {
                text: "你的专属鸣啾啾号"
                color: Qt.alpha(Theme.colors.onPrimary, 0.9)
                font.weight: Font.Medium
                wrapMode: Text.NoWrap
            }
        }
        Item {
            Layout.fillHeight: true
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            StyledText {
                objectName: "accountNumber"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                text: card.account
                textRole: Theme.type.displaySmall
                font.letterSpacing: 3
                color: Theme.colors.onPrimary
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 20
            }
            IconButton {
                objectName: "copyAccountButton"
                iconName: "content_copy"
                toolTip: "复制鸣啾啾号"
                iconColor: Theme.colors.onPrimary
                onClicked: card.copyRequested()
            }
            Item {
                Layout.fillWidth: true
            }
        }
        StyledText {
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: "分享给应用，用它接收你的专属通知"
            color: Qt.alpha(Theme.colors.onPrimary, 0.82)
        }
    }
}
