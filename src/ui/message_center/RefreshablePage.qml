import QtQuick
import QtQuick.Controls
import Tovana

// A section page: its content in one centred column of limited width, on a
// page that scrolls and can always be pulled down, even when the content is
// short. Pulling far enough asks for a refresh; the indicator spins while
// `refreshing`.
Item {
    id: page

    property bool refreshing
    property real maxContentWidth: 960
    property real sideMargin: 24
    property real verticalMargin: 24
    // Of overshoot, which the flickable gives at about a third of the drag.
    readonly property real pullThreshold: 48
    readonly property alias flickable: flick
    default property alias content: column.data

    signal refreshRequested

    Flickable {
        id: flick

        // How far the page is pulled beyond its top.
        readonly property real pull: Math.max(0, -verticalOvershoot)

        objectName: "pageFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * page.verticalMargin
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: AppScrollBar {}
        onDraggingChanged: {
            if (!dragging && pull >= page.pullThreshold) {
                page.refreshRequested();
            }
        }

        Column {
            id: column
            x: Math.round((flick.width - width) / 2)
            y: page.verticalMargin
            width: Math.min(page.maxContentWidth, flick.width - 2 * page.sideMargin)
            spacing: 16
        }
    }

    Rectangle {
        id: indicator

        readonly property real progress: Math.min(1, flick.pull / page.pullThreshold)

        objectName: "pullIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.refreshing ? 16 : Math.min(flick.pull, page.pullThreshold) * 1.5 - height
        width: 40
        height: 40
        radius: 20
        visible: page.refreshing || flick.pull > 0
        color: Theme.colors.surface
        border.width: Theme.hairline
        border.color: Theme.colors.outline
        Accessible.role: Accessible.ProgressBar
        Accessible.name: "正在刷新"
        Behavior on y {
            enabled: page.refreshing
            NumberAnimation {
                duration: 150
                easing.type: Easing.OutCubic
            }
        }

        MaterialIcon {
            anchors.centerIn: parent
            visible: !page.refreshing
            name: "refresh"
            size: 22
            color: Theme.colors.primary
            opacity: indicator.progress
            rotation: indicator.progress * 270
        }
        Spinner {
            anchors.centerIn: parent
            width: 26
            height: 26
            running: page.refreshing
        }
    }
}
