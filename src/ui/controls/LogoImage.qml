import QtQuick
import Tovana

// The brand logo, square, `edge` wide, drawn from an image of twice that size
// so it stays sharp on high-density screens. The size is known before the
// image first loads and is set as one value: a size that followed the
// anchors would decode the file once per change, twice at the start.
//
// No mipmaps: at exactly half its size, smooth filtering averages the same
// texels a mipmap level would (at fractional scales it is a touch sharper),
// and sampling a mipmapped texture costs a
// software OpenGL (Mesa's llvmpipe) about 90 ms of shader compiling on the
// first frame that shows it. Its texture is its own (see LogoImageProvider).
Image {
    property real edge

    width: edge
    height: edge
    source: Theme.logoSource
    sourceSize: Qt.size(edge * 2, edge * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
