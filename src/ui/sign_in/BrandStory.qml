import QtQuick
import QtQuick.Layouts
import Tovana

// The wide brand panel beside the sign-in form: deep green, the logo on top,
// the promise in the middle and the footer at the bottom, over two large
// circles cut off at the panel's edges.
Rectangle {
    id: story

    objectName: "brandStory"
    color: Theme.colors.onPrimaryContainer
    clip: true

    // Notices centre on the form beside the panel.
    Component.onCompleted: TransientNotice.leftPanel = story
    Component.onDestruction: {
        if (TransientNotice.leftPanel === story) {
            TransientNotice.leftPanel = null;
        }
    }

    OutlineCircle {
        diameter: 430
        x: story.width - diameter * 0.6
        y: -diameter * 0.4
    }
    OutlineCircle {
        diameter: 390
        x: story.width - diameter * 0.45
        y: story.height - diameter * 0.62
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 56
        anchors.rightMargin: 56
        anchors.topMargin: 44
        anchors.bottomMargin: 40
        spacing: 0

        Row {
            objectName: "storyBrandRow"
            spacing: 14

            LogoTile {
                anchors.verticalCenter: parent.verticalCenter
                size: 54
            }
            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                text: "鸣啾啾"
                textRole: Theme.type.titleLarge
                font.pixelSize: 22
                font.weight: Font.Bold
                color: Theme.colors.onPrimary
                wrapMode: Text.NoWrap
            }
        }

        Item {
            Layout.fillHeight: true
        }

        BrandTagline {
            objectName: "storyTagline"
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        StyledText {
            Layout.fillWidth: true
            Layout.topMargin: 18
            text: "让重要消息，\n准时找到你。"
            textRole: Theme.type.displaySmall
            font.pixelSize: 44
            color: Theme.colors.onPrimary
        }
        StyledText {
            Layout.fillWidth: true
            Layout.maximumWidth: 430
            Layout.topMargin: 20
            text: "一个鸣啾啾号，连接你使用的每个应用。实时接收、统一管理，不再错过真正重要的通知。"
            textRole: Theme.type.bodyLarge
            color: Qt.rgba(1, 1, 1, 0.78)
        }
        Flow {
            objectName: "featurePills"
            Layout.fillWidth: true
            Layout.topMargin: 28
            spacing: 10

            FeaturePill {
                icon: "bolt"
                iconSize: 21
                label: "实时送达"
            }
            FeaturePill {
                icon: "notifications_active"
                label: "系统通知"
            }
            FeaturePill {
                icon: "lock"
                label: "安全可靠"
            }
        }

        Item {
            Layout.fillHeight: true
        }

        StyledText {
            Layout.fillWidth: true
            objectName: "storyFooter"
            text: "MINGJIUJIU · 2026"
            textRole: Theme.type.labelMedium
            font.letterSpacing: 2.2
            color: Qt.rgba(1, 1, 1, 0.55)
            wrapMode: Text.NoWrap
        }
    }
}
