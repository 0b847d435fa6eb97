import QtQuick
import Tovana

// A quiet action inside text or a notice: the label alone, in the primary colour.
ButtonBase {
    look: Theme.textButton
}
