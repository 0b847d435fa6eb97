import QtQuick
import Tovana

// The brand logo on a pale green rounded tile.
Rectangle {
    id: logo

    property real size: 42

    implicitWidth: size
    implicitHeight: size
    radius: Math.round(size * 0.3)
    color: Theme.colors.primaryContainer

    Image {
        anchors.fill: parent
        anchors.margins: Math.round(logo.size * 0.14)
        source: Theme.logoSource
        sourceSize.width: width * 2
        sourceSize.height: height * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        Accessible.ignored: true
    }
}
