import QtQuick
import Tovana

// The brand logo, square, `edge` wide, drawn from an image of twice that size
// so it stays sharp on high-density screens. The size is known before the
// image first loads and is set as one value: a size that followed the
// anchors would decode the file once per change, twice at the start.
Image {
    property real edge

    width: edge
    height: edge
    source: Theme.logoSource
    sourceSize: Qt.size(edge * 2, edge * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    Accessible.ignored: true
}
