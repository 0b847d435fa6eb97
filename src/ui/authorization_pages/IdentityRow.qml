import QtQuick
import QtQuick.Layouts
import Tovana

// One fact of the quick account on a single line: a short label in grey,
// the value in bold at the end, cut with an ellipsis when it is too long.
TintedPanel {
    id: row

    property string label
    property string value

    implicitHeight: line.implicitHeight + 24
    implicitWidth: 240

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        // Label and value mix Chinese and Latin faces; their baselines line up.
        StyledText {
            Layout.preferredWidth: 64
            Layout.alignment: Qt.AlignBaseline
            text: row.label
            color: Theme.colors.mutedText
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        StyledText {
            objectName: "identityValue"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBaseline
            text: row.value
            color: Theme.colors.onSurface
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }
}
