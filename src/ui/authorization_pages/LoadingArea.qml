import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovana

// What a request card shows while the service is still asked: a spinner in
// the middle of a fixed-height area, so the card does not jump when it fills.
Item {
    id: area

    property bool running: visible

    implicitHeight: 220

    BusyIndicator {
        anchors.centerIn: parent
        running: area.running
        Material.accent: Theme.colors.primary
        Accessible.name: "正在加载"
    }
}
