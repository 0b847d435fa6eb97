import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovana

// The sheet that slides up on narrow windows with the source and level
// filters. The level chosen here waits in `pendingLevel` until "应用筛选";
// closing the sheet any other way applies nothing.
Drawer {
    id: sheet

    required property HomePageState pageState
    property string pendingLevel

    function focusSource() {
        sourceField.focusInput();
    }

    objectName: "filterSheet"
    parent: Overlay.overlay
    edge: Qt.BottomEdge
    // Only a swipe down on the open sheet; a swipe up from the window's edge opens nothing.
    dragMargin: 0
    modal: true
    // Takes the keyboard while open, so Escape reaches it.
    focus: true
    width: Math.min(parent ? parent.width : 0, 520 + leftPadding + rightPadding)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    topPadding: 12
    leftPadding: 24
    rightPadding: 24
    bottomPadding: 24 + Qt.inputMethod.keyboardRectangle.height
    onAboutToShow: pendingLevel = pageState.inbox.levelFilter

    FocusReturn {
        popup: sheet
    }

    background: Item {
        // Rounded at the top only: the lower corners are squared off by a second rectangle.
        Rectangle {
            anchors.fill: parent
            radius: Theme.dialog.radius
            color: Theme.dialog.color
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.dialog.radius
            color: Theme.dialog.color
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 36
            implicitHeight: 4
            radius: 2
            color: Theme.colors.outline
        }
        StyledText {
            Layout.fillWidth: true
            Layout.topMargin: 18
            text: "筛选消息"
            textRole: Theme.type.titleLarge
        }
        SourceField {
            id: sourceField
            objectName: "sheetSourceField"
            Layout.fillWidth: true
            Layout.topMargin: 18
            pageState: sheet.pageState
        }
        LevelField {
            objectName: "sheetLevelField"
            Layout.fillWidth: true
            Layout.topMargin: 14
            level: sheet.pendingLevel
            onChosen: value => sheet.pendingLevel = value
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 22
            spacing: 12

            TextButton {
                objectName: "sheetClearButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.minimumHeight: Theme.filledButton.minHeight
                text: "清除筛选"
                onClicked: {
                    sheet.close();
                    sheet.pageState.startClearFilters();
                }
            }
            FilledButton {
                objectName: "sheetApplyButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "应用筛选"
                onClicked: {
                    sheet.close();
                    sheet.pageState.startSetLevelFilter(sheet.pendingLevel);
                }
            }
        }
    }
}
