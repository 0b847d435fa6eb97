import QtQuick
import Tovana

// A secondary action: no fill, a thin border.
ButtonBase {
    look: Theme.outlinedButton
}
