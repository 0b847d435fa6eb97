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
    padding: Theme.dialog.padding
    topPadding: title.length > 0 ? Theme.dialog.titleGap : Theme.dialog.padding

    header: StyledText {
        visible: dialog.title.length > 0
        text: dialog.title
        textRole: Theme.type.titleLarge
        leftPadding: Theme.dialog.padding
        rightPadding: Theme.dialog.padding
        topPadding: Theme.dialog.padding
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
    }

    footer: DialogButtonBox {
        visible: count > 0
        background: null
        leftPadding: Theme.dialog.buttonPadding
        rightPadding: Theme.dialog.buttonPadding
        bottomPadding: Theme.dialog.buttonPadding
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
