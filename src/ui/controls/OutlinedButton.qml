import QtQuick
import Tovana

// A secondary action: no fill, a thin border.
ButtonBase {
    minHeight: Theme.outlinedButton.minHeight
    radius: Theme.outlinedButton.radius
    font: Theme.outlinedButton.labelFont
    containerColor: Theme.outlinedButton.container
    contentColor: Theme.outlinedButton.content
    borderWidth: Theme.outlinedButton.borderWidth
    borderColor: Theme.outlinedButton.borderColor
}
