import QtQuick
import QtQuick.Layouts
import Tovana

// Search and filters above the list. From 680 wide one row of search,
// source, level, "筛选" and, while a filter is active, "清除"; below that the
// search alone with a search button and a button for the filter sheet.
Item {
    id: bar

    required property HomePageState pageState
    readonly property bool wide: width >= 680

    signal moreFiltersRequested

    function focusSearch() {
        row.item.focusSearch();
    }

    objectName: "message-search-filters"
    implicitHeight: row.implicitHeight

    Loader {
        id: row
        width: parent.width
        sourceComponent: bar.wide ? wideRow : narrowRow
    }

    Component {
        id: wideRow

        RowLayout {
            id: wideLayout

            readonly property real levelWidth: 170
            // What is left after the fixed items goes 5 : 3 to search and source.
            readonly property real shared: width - levelWidth - filterButton.implicitWidth - (clearButton.visible ? clearButton.implicitWidth + spacing : 0) - 3 * spacing

            function focusSearch() {
                search.focusInput();
            }

            objectName: "wideSearchBar"
            spacing: 12

            FilledTextField {
                id: search
                objectName: "searchField"
                Layout.alignment: Qt.AlignBottom
                Layout.preferredWidth: Math.floor(wideLayout.shared * 5 / 8)
                label: "消息搜索"
                hint: "输入消息名称或正文"
                leadingIcon: "search"
                maximumLength: 200
                enterKeyType: Qt.EnterKeySearch
                text: bar.pageState.draft.queryText
                onTextEdited: bar.pageState.draft.queryText = text
                onAccepted: bar.pageState.startApplyTextFilters()
            }
            SourceField {
                objectName: "sourceField"
                Layout.alignment: Qt.AlignBottom
                Layout.preferredWidth: Math.floor(wideLayout.shared * 3 / 8)
                pageState: bar.pageState
                onAccepted: bar.pageState.startApplyTextFilters()
            }
            LevelField {
                objectName: "levelField"
                Layout.alignment: Qt.AlignBottom
                Layout.preferredWidth: wideLayout.levelWidth
                level: bar.pageState.inbox.levelFilter
                onChosen: value => bar.pageState.startSetLevelFilter(value)
            }
            FilledButton {
                id: filterButton
                objectName: "filterButton"
                Layout.alignment: Qt.AlignBottom
                leadingIcon: "search"
                text: "筛选"
                onClicked: bar.pageState.startApplyTextFilters()
            }
            TextButton {
                id: clearButton
                objectName: "clearButton"
                Layout.alignment: Qt.AlignBottom
                visible: bar.pageState.inbox.filtersActive
                text: "清除"
                onClicked: bar.pageState.startClearFilters()
            }
        }
    }

    Component {
        id: narrowRow

        RowLayout {
            function focusSearch() {
                compactSearch.focusInput();
            }

            objectName: "narrowSearchBar"
            spacing: 8

            CompactSearchField {
                id: compactSearch
                objectName: "searchField"
                Layout.fillWidth: true
                hint: "搜索标题或正文"
                maximumLength: 200
                text: bar.pageState.draft.queryText
                onTextEdited: bar.pageState.draft.queryText = text
                onAccepted: bar.pageState.startApplyTextFilters()
            }
            IconButton {
                objectName: "message-search-button"
                iconName: "search"
                toolTip: "搜索"
                iconColor: Theme.colors.onPrimary
                containerColor: Theme.colors.primary
                onClicked: bar.pageState.startApplyTextFilters()
            }
            IconButton {
                objectName: "message-more-filters"
                iconName: "tune"
                // Filled with the dot while filters wait in the sheet, outlined without.
                outlinedIcons: !bar.pageState.draft.moreFiltersMarked
                toolTip: "更多筛选"
                iconColor: bar.pageState.draft.moreFiltersMarked ? Theme.colors.primary : Theme.iconButton.iconColor
                onClicked: bar.moreFiltersRequested()

                Rectangle {
                    objectName: "moreFiltersDot"
                    visible: bar.pageState.draft.moreFiltersMarked
                    x: parent.width - width - 6
                    y: 6
                    width: 9
                    height: 9
                    radius: 4.5
                    color: MessageCenterLook.attention
                    border.width: 1.5
                    border.color: Theme.colors.surface
                }
            }
        }
    }
}
