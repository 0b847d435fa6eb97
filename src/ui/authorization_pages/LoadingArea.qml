import QtQuick
import Tovana

// What a request card shows while the service is still asked: a spinner in
// the middle of a fixed-height area, so the card does not jump when it fills.
Item {
    id: area

    property bool running: visible

    implicitHeight: 220

    Spinner {
        anchors.centerIn: parent
        running: area.running
        accessibleName: "正在加载"
    }
}
