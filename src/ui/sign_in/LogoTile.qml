import QtQuick
import Tovana

// The logo on its white rounded tile, as the brand panels show it.
Rectangle {
    id: tile

    property real size: 54

    implicitWidth: size
    implicitHeight: size
    radius: Math.round(size * 0.3)
    color: Theme.colors.surface

    Image {
        anchors.fill: parent
        anchors.margins: Math.round(tile.size * 0.12)
        source: Theme.logoSource
        sourceSize.width: width * 2
        sourceSize.height: height * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        Accessible.ignored: true
    }
}
