import QtQuick
import QtQuick.Layouts
import Tovana

// The brand strip above the sign-in form on narrow windows: the logo, the
// name and the tagline on one line, cut with an ellipsis when it does not fit.
Rectangle {
    id: strip

    objectName: "compactBrand"
    implicitHeight: 118
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop {
            position: 0
            color: Theme.colors.onPrimaryContainer
        }
        GradientStop {
            position: 1
            color: Theme.colors.primary
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 14

        LogoTile {
            size: 48
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            StyledText {
                Layout.fillWidth: true
                text: "鸣啾啾"
                textRole: Theme.type.titleLarge
                font.weight: Font.Bold
                color: Theme.colors.onPrimary
                wrapMode: Text.NoWrap
            }
            BrandTagline {
                objectName: "compactTagline"
                Layout.fillWidth: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
