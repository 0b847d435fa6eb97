import QtQuick
import QtQuick.Controls
import Tovana

// The frame of both request pages: the page background over the whole window
// and the card, at most 560 wide, centred in an area that scrolls when the
// window is too low. The card keeps clear of the window's edges.
Rectangle {
    id: frame

    default property alias body: card.body
    readonly property bool narrow: width < 600
    readonly property real edge: narrow ? 16 : 24

    color: Theme.colors.pageBackground

    Flickable {
        id: scroller
        objectName: "requestScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.implicitHeight + 2 * frame.edge)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: AppScrollBar {}

        AuthorizationCard {
            id: card
            objectName: "requestCard"
            width: Math.min(560, scroller.width - 2 * frame.edge)
            height: implicitHeight
            x: Math.round((scroller.width - width) / 2)
            y: Math.round((scroller.contentHeight - height) / 2)
            padding: frame.narrow ? 20 : 28
        }
    }
}
