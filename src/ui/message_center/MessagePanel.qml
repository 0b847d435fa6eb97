import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Tovana

// The card that lists the messages: title with the counts and the all/unread
// switch, the search bar, then the tiles and the load-more button, or the
// empty placeholder. The list takes the keyboard: arrows move, Enter or
// Space opens, Delete asks to delete.
Rectangle {
    id: panel

    required property HomePageState pageState
    property bool compact
    // The page that scrolls the panel, so the current tile can be kept in view.
    property Flickable flickable
    readonly property real padding: compact ? 16 : 24
    readonly property real innerWidth: width - 2 * padding

    function focusSearch() {
        searchBar.focusSearch();
    }

    objectName: "messagePanel"
    implicitHeight: column.implicitHeight + 2 * padding
    radius: compact ? 16 : Theme.card.radius
    color: Theme.card.color
    border.width: Theme.card.borderWidth
    border.color: Theme.card.borderColor

    ColumnLayout {
        id: column
        x: panel.padding
        y: panel.padding
        width: panel.innerWidth
        spacing: 0

        GridLayout {
            objectName: "panelHeader"
            Layout.fillWidth: true
            // Side by side from 280 inside the card, stacked below.
            columns: panel.innerWidth >= 280 ? 2 : 1
            columnSpacing: 12
            rowSpacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                StyledText {
                    objectName: "panelTitle"
                    Layout.fillWidth: true
                    text: "最近消息"
                    textRole: panel.compact ? Theme.type.titleMedium : Theme.type.titleLarge
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
                StyledText {
                    objectName: "countLine"
                    Layout.fillWidth: true
                    text: panel.pageState.draft.countLine
                    textRole: Theme.type.bodySmall
                    color: Theme.colors.mutedText
                }
            }
            SegmentedSwitch {
                objectName: "message-filter-tabs"
                Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                implicitWidth: panel.compact ? 140 : 160
                implicitHeight: panel.compact ? 38 : 42
                firstLabel: "全部"
                secondLabel: "未读"
                secondSelected: panel.pageState.inbox.unreadOnly
                onOptionTapped: second => panel.pageState.startSetUnreadFilter(second)
            }
        }

        MessageSearchBar {
            id: searchBar
            Layout.fillWidth: true
            Layout.topMargin: 18
            pageState: panel.pageState
            onMoreFiltersRequested: filterSheet.open()
        }

        Divider {
            Layout.fillWidth: true
            Layout.topMargin: 18
            Layout.bottomMargin: 12
        }

        EmptyMessages {
            Layout.fillWidth: true
            visible: list.count === 0
            filtered: panel.pageState.inbox.filtersActive
        }

        // The rows keep their full height in the card, so the page still
        // scrolls as one; the list inside covers only the part of them the
        // page shows and follows the page's scroll, so it makes tiles for the
        // rows on screen (and its cache buffer) rather than for every loaded
        // row. Making the list the page's flickable instead would cut the
        // card, the summary and the pull-to-refresh page into the list's
        // header and footer.
        Item {
            id: listSpace

            // The part of the space the page's viewport shows, in its own
            // coordinates; all of it when no page scrolls the panel.
            readonly property real shownTop: panel.flickable ? clamp(panel.flickable.contentY - pageOffset, 0) : 0
            readonly property real shownBottom: panel.flickable ? clamp(panel.flickable.contentY + panel.flickable.height - pageOffset, shownTop) : height
            // Where the space starts in the page's content. Summing the
            // offsets makes the binding follow every item above as it moves.
            readonly property real pageOffset: {
                const content = panel.flickable ? panel.flickable.contentItem : null;
                let offset = 0;
                for (let item = listSpace; item && item !== content; item = item.parent) {
                    offset += item.y;
                }
                return offset;
            }

            function clamp(value, least) {
                return Math.min(Math.max(least, value), height);
            }

            Layout.fillWidth: true
            Layout.preferredHeight: list.contentHeight
            visible: list.count > 0

            ListView {
                id: list
                objectName: "messageList"
                y: listSpace.shownTop
                width: parent.width
                height: listSpace.shownBottom - listSpace.shownTop
                contentY: originY + y
                // Rows inserted or removed above the shown ones move the
                // origin without always announcing it, and the binding above
                // would keep the old place: the rows would stand a row off
                // their place in the page. So lay out at once and bind again.
                function followPage() {
                    forceLayout();
                    contentY = Qt.binding(() => originY + y);
                }

                Connections {
                    target: list.model
                    function onRowsInserted() {
                        list.followPage();
                    }
                    function onRowsRemoved() {
                        list.followPage();
                    }
                }
                // The page scrolls; the list only lays out its tiles and moves the current one.
                interactive: false
                // Nor does the list scroll itself to the current tile: keepInView
                // scrolls the page, which the list follows.
                highlightFollowsCurrentItem: false
                model: panel.pageState.inbox.messages
                spacing: 8
                currentIndex: -1
                activeFocusOnTab: true
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: "最近消息"

                delegate: MessageTile {
                    width: ListView.view.width
                    focusRing: ListView.isCurrentItem && ListView.view.activeFocus
                    onOpenRequested: panel.pageState.startOpenMessage(index)
                    onDeleteRequested: panel.pageState.startDeleteMessage(index)
                }

                Keys.onPressed: event => {
                    if (list.currentIndex < 0) {
                        return;
                    }
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        panel.pageState.startOpenMessage(list.currentIndex);
                        event.accepted = true;
                    } else if (event.key === Qt.Key_Delete) {
                        panel.pageState.startDeleteMessage(list.currentIndex);
                        event.accepted = true;
                    }
                }
                onActiveFocusChanged: {
                    if (activeFocus && currentIndex < 0 && count > 0) {
                        currentIndex = 0;
                    }
                }
                onCurrentItemChanged: panel.keepInView(currentItem)
            }
        }

        OutlinedButton {
            id: loadMore
            objectName: "loadMoreButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            visible: panel.pageState.inbox.canLoadMore && list.count > 0
            enabled: !panel.pageState.inbox.loadingMore
            text: panel.pageState.inbox.loadingMore ? "正在加载" : "加载更多"

            contentItem: Row {
                spacing: loadMore.look.iconSpacing

                Item {
                    width: loadMore.iconSize
                    height: loadMore.iconSize
                    anchors.verticalCenter: parent.verticalCenter

                    MaterialIcon {
                        anchors.centerIn: parent
                        visible: !panel.pageState.inbox.loadingMore
                        name: "expand_more"
                        size: loadMore.iconSize
                        color: labelText.color
                    }
                    Spinner {
                        objectName: "loadMoreSpinner"
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        running: panel.pageState.inbox.loadingMore
                    }
                }
                Text {
                    id: labelText
                    anchors.verticalCenter: parent.verticalCenter
                    text: loadMore.text
                    textFormat: Text.PlainText
                    font: loadMore.font
                    color: loadMore.faded ? Theme.interaction.disabledContent : loadMore.contentColor
                    Accessible.ignored: true
                }
            }
            onClicked: panel.pageState.startLoadMore()
        }
    }

    // Made the first time it opens, then kept.
    Loader {
        id: filterSheet
        active: false
        sourceComponent: FilterSheet {
            pageState: panel.pageState
        }

        function open() {
            active = true;
            item.open();
        }
    }

    // Scrolls the page just enough to show the tile the keyboard moved to.
    function keepInView(item) {
        if (!item || !panel.flickable) {
            return;
        }
        // From the tile's place among the rows: it may lie outside the part the list shows.
        const top = listSpace.pageOffset + item.y - list.originY - 12;
        const bottom = top + item.height + 24;
        if (top < panel.flickable.contentY) {
            panel.flickable.contentY = Math.max(0, top);
        } else if (bottom > panel.flickable.contentY + panel.flickable.height) {
            panel.flickable.contentY = bottom - panel.flickable.height;
        }
    }
}
