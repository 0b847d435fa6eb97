import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tovana

// Draws the window's TransientNotice: a dark rounded bar floating above the
// bottom edge, over every screen and dialog. One per window. Where the bottom
// holds a control (a narrow form's button) and the top does not, it floats
// at the top instead.
T.Popup {
    id: host

    parent: T.Overlay.overlay
    // The part of the window the notice centres on: beside a side panel, if any.
    readonly property real leftClearance: TransientNotice.leftPanel ? TransientNotice.leftPanel.width : 0
    readonly property real areaWidth: parent ? parent.width - leftClearance : 0

    width: parent ? Math.min(implicitWidth, Theme.notice.maxWidth, areaWidth - 2 * Theme.notice.sideMargin) : implicitWidth
    x: parent ? leftClearance + Math.round((areaWidth - width) / 2) : 0
    readonly property real bottomY: parent ? parent.height - height - Theme.notice.bottomMargin - TransientNotice.bottomClearance : 0
    readonly property real topY: Theme.notice.bottomMargin

    NoticePlacement {
        id: placement
        area: host.parent
        active: TransientNotice.shown && TransientNotice.text.length > 0
        bottomRect: Qt.rect(host.x, host.bottomY, host.width, host.height)
        topRect: Qt.rect(host.x, host.topY, host.width, host.height)
    }

    y: placement.atTop ? topY : bottomY
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    horizontalPadding: Theme.notice.horizontalPadding
    verticalPadding: Theme.notice.verticalPadding
    modal: false
    focus: false
    closePolicy: T.Popup.NoAutoClose
    visible: TransientNotice.shown

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 150
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: 150
        }
    }

    background: Rectangle {
        color: Theme.notice.color
        radius: Theme.notice.radius
    }

    contentItem: RowLayout {
        spacing: Theme.notice.spacing

        MaterialIcon {
            visible: TransientNotice.error
            name: "error_outline"
            size: Theme.notice.iconSize
            color: Theme.notice.errorIconColor
        }
        StyledText {
            Layout.fillWidth: true
            text: TransientNotice.text
            color: Theme.notice.textColor
        }
    }
}
