import QtQuick
import Tovana

// A quiet action inside text or a notice: the label alone, in the primary colour.
ButtonBase {
    minHeight: 40
    radius: height / 2
    horizontalPadding: 12
    contentColor: Theme.colors.primary
}
