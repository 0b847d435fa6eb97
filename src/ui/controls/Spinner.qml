import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovana

// The Material spinner, present only while it spins. The style fades a
// stopped spinner out with an OpacityAnimator, which finishes only when the
// window renders: stopped while the window is hidden (a load that ends with
// the client in the tray), it would keep Qt Quick's animation timer waking
// the process about 60 times a second for good. Unloading it leaves nothing
// to fade.
Loader {
    id: spinner

    property bool running
    property color color: Theme.colors.primary
    // Empty: the spinner is not announced (a button says it is busy itself).
    property string accessibleName

    active: running
    visible: running
    sourceComponent: BusyIndicator {
        running: true
        padding: 0
        Material.accent: spinner.color
        Accessible.name: spinner.accessibleName
        Accessible.ignored: spinner.accessibleName.length === 0
    }
}
