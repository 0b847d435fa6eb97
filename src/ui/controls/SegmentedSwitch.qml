import QtQuick
import Tovana

// Two options of equal width on a lightly tinted track; one is always
// selected. It only reports taps: whoever owns the choice decides.
Rectangle {
    id: track

    property string firstLabel
    property string secondLabel
    property bool secondSelected

    signal optionTapped(bool second)

    implicitWidth: 240
    implicitHeight: Theme.segmentedSwitch.trackHeight
    radius: Theme.segmentedSwitch.trackRadius
    color: Theme.segmentedSwitch.trackColor
    Accessible.role: Accessible.Grouping

    Row {
        anchors.fill: parent
        anchors.margins: Theme.segmentedSwitch.trackPadding

        SegmentOption {
            width: parent.width / 2
            height: parent.height
            text: track.firstLabel
            selected: !track.secondSelected
            onClicked: track.optionTapped(false)
        }
        SegmentOption {
            width: parent.width / 2
            height: parent.height
            text: track.secondLabel
            selected: track.secondSelected
            onClicked: track.optionTapped(true)
        }
    }
}
