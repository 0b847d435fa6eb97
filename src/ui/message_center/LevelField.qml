import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Tovana

// The level drop-down, drawn as a filled input whose label "等级" always
// floats above the chosen entry. It always shows `level`: a choice is only
// reported, and the shown entry follows `level` again once the owner decides.
ComboBox {
    id: field

    property string level

    signal chosen(string value)

    implicitHeight: Theme.input.height
    // The box fills the field, as the text inputs' boxes do.
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    leftPadding: Theme.input.padding + Theme.input.iconSize + Theme.input.iconGap
    rightPadding: Theme.input.padding + 22
    font: Theme.input.textFont
    textRole: "text"
    valueRole: "value"
    model: MessageLevels.filterChoices
    // Counted in so the entry is found again once the model is set.
    currentIndex: count > 0 ? indexOfValue(level) : -1
    Accessible.name: "等级"
    Accessible.description: displayText
    onActivated: index => {
        field.chosen(field.valueAt(index));
        field.currentIndex = Qt.binding(() => field.count > 0 ? field.indexOfValue(field.level) : -1);
    }

    contentItem: Item {
        Text {
            y: Theme.input.floatedLabelTop
            width: parent.width
            text: "等级"
            textFormat: Text.PlainText
            font.pixelSize: Theme.input.floatedLabelSize
            color: Theme.input.labelColor
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Text {
            y: Theme.input.textTop
            width: parent.width
            height: Theme.input.textHeight
            verticalAlignment: Text.AlignVCenter
            text: field.displayText
            textFormat: Text.PlainText
            font: field.font
            color: Theme.input.textColor
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }

    indicator: MaterialIcon {
        x: field.width - width - Theme.input.padding + 4
        y: (field.height - height) / 2
        name: "expand_more"
        size: 22
        color: Theme.input.iconColor
    }

    // Each entry a plain text aligned to the start.
    delegate: T.ItemDelegate {
        id: entry

        required property int index
        required property var modelData

        width: ListView.view.width
        implicitHeight: 44
        leftPadding: 16
        rightPadding: 16
        highlighted: field.highlightedIndex === index
        text: modelData.text
        font: field.font

        contentItem: Text {
            text: entry.text
            textFormat: Text.PlainText
            font: entry.font
            color: entry.index === field.currentIndex ? Theme.colors.primary : Theme.input.textColor
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        background: StateLayer {
            color: Theme.colors.onSurface
            hovered: entry.highlighted || entry.hovered
            pressed: entry.pressed
        }
    }

    popup: T.Popup {
        y: field.height + 4
        width: field.width
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        padding: 6
        topMargin: 12
        bottomMargin: 12

        contentItem: ListView {
            implicitHeight: contentHeight
            clip: true
            model: field.delegateModel
            currentIndex: field.highlightedIndex
            highlightMoveDuration: 0
        }
        background: PopupSurface {}
    }

    background: InputSurface {
        implicitWidth: 170
        focused: field.visualFocus || field.popup.visible

        MaterialIcon {
            x: Theme.input.padding
            anchors.verticalCenter: parent.verticalCenter
            name: "flag"
            size: Theme.input.iconSize
            color: Theme.input.iconColor
        }
    }
}
