import QtQuick
import QtQuick.Layouts
import Tovana

// The two figures above the list on wide windows: unread and all messages.
RowLayout {
    id: summary

    property int unreadTotal
    property int allTotal

    objectName: "messageSummary"
    implicitHeight: 140
    spacing: 16

    StatCard {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        iconName: "mark_email_unread"
        value: summary.unreadTotal
        label: "未读消息"
        accent: MessageCenterLook.attention
    }
    StatCard {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        iconName: "all_inbox"
        value: summary.allTotal
        label: "全部消息"
        accent: Theme.colors.primary
    }
}
