import QtQuick
import Tovana

// The main action of a form: primary container, white label.
ButtonBase {
    look: Theme.filledButton
}
