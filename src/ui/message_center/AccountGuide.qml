import QtQuick
import QtQuick.Layouts
import Tovana

// How the account number is used, in three steps.
Rectangle {
    objectName: "accountGuide"
    implicitHeight: column.implicitHeight + 56
    radius: Theme.card.radius
    color: Theme.card.color
    border.width: Theme.card.borderWidth
    border.color: Theme.card.borderColor

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 28
        spacing: 0

        StyledText {
            Layout.fillWidth: true
            text: "如何使用啾啾号"
            textRole: Theme.type.titleLarge
        }
        StyledText {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 22
            text: "直接复制号码，或在支持的应用中授权登录；两种方式都不会提供你的密码。"
        }
        GuideStep {
            Layout.fillWidth: true
            number: "1"
            heading: "复制啾啾号"
            detail: "点击上方复制按钮，获取你的 10 位专属号码。"
        }
        GuideStep {
            Layout.fillWidth: true
            number: "2"
            heading: "填写到支持的应用"
            detail: "在应用的通知接收设置中粘贴这个号码。"
        }
        GuideStep {
            Layout.fillWidth: true
            number: "3"
            heading: "集中接收消息"
            detail: "回到消息中心，新通知会实时出现并调用系统提醒。"
            last: true
        }
    }
}
