import QtQuick
import QtQuick.Controls
import Tovana

// A modal dialog in the theme's look, centred over the window: white,
// rounded, lifted by a soft shadow, its title in the title-large role. The
// header and footer draw nothing of their own, so the corners stay round.
Dialog {
    id: dialog

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 24
    topPadding: title.length > 0 ? 12 : 24

    header: StyledText {
        visible: dialog.title.length > 0
        text: dialog.title
        textRole: Theme.type.titleLarge
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
    }

    footer: DialogButtonBox {
        visible: count > 0
        background: null
        leftPadding: 16
        rightPadding: 16
        bottomPadding: 16
    }

    background: Item {
        ElevationShadow {
            anchors.fill: sheet
            elevation: Theme.dialog.elevation
            radius: Theme.dialog.radius
            color: Theme.dialog.shadowColor
        }
        Rectangle {
            id: sheet
            anchors.fill: parent
            radius: Theme.dialog.radius
            color: Theme.dialog.color
        }
    }
}
