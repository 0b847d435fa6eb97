import QtQuick
import Tovana

// The main action of a form: primary container, white label.
ButtonBase {
    minHeight: Theme.filledButton.minHeight
    radius: Theme.filledButton.radius
    font: Theme.filledButton.labelFont
    containerColor: Theme.filledButton.container
    contentColor: Theme.filledButton.content
}
