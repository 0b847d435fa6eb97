import QtQuick
import QtQuick.Layouts
import Tovana

// The consent page: a signed-in person decides whether an external
// application may learn their account number. One card, whose content follows
// the state: the failed lookup, the lookup under way, the decision, and the
// return link when the system could not open the way back.
Item {
    id: page

    required property AppServices services
    required property authorizationRequest request

    // The request is over for this page; the root ends it.
    signal finished

    objectName: "authorizationPage"

    AuthorizationPageState {
        id: pageState
        services: page.services
        request: page.request
        onNoticeRequested: (text, error) => TransientNotice.show(text, error)
        onFinished: page.finished()
    }

    RequestPageFrame {
        anchors.fill: parent

        ColumnLayout {
            spacing: 0

            RequestError {
                Layout.fillWidth: true
                visible: pageState.view === AuthorizationPageState.Error
                heading: "授权请求无效"
                detail: pageState.errorText
                onBackRequested: pageState.finish()
            }

            LoadingArea {
                objectName: "loading"
                Layout.fillWidth: true
                visible: pageState.view === AuthorizationPageState.Loading
            }

            ColumnLayout {
                readonly property bool returnLink: pageState.view === AuthorizationPageState.ReturnLink

                Layout.fillWidth: true
                visible: pageState.view === AuthorizationPageState.Decision || returnLink
                spacing: 0

                RequestHeader {
                    Layout.fillWidth: true
                    iconName: "apps"
                    label: "应用授权"
                    strongLabel: true
                    name: pageState.applicationName
                }
                StyledText {
                    objectName: "page-heading"
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    text: pageState.heading
                    textRole: Theme.type.headlineSmall
                }
                StyledText {
                    objectName: "application-description"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: pageState.description.length > 0
                    text: pageState.description
                }
                AccountShareBox {
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    account: pageState.account
                }
                PrivacyNote {
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    iconName: "lock"
                    text: "不会提供邮箱、密码、登录令牌或消息内容。"
                }
                PrivacyNote {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    iconName: "info"
                    text: "授权是免填号码的便捷方式；不授权仍可复制啾啾号，让应用按号码寻址。"
                }
                StyledText {
                    objectName: "return-link-text"
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    visible: parent.returnLink
                    text: pageState.returnLinkText
                    balanced: true
                }
                ButtonPair {
                    objectName: "decision-buttons"
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    visible: !parent.returnLink
                    secondaryText: "拒绝"
                    secondaryKey: "deny-authorization"
                    primaryText: "同意并返回应用"
                    primaryIcon: "check"
                    primaryIconFirst: true
                    primaryKey: "approve-authorization"
                    busy: pageState.busy
                    onSecondaryClicked: pageState.deny()
                    onPrimaryClicked: pageState.approve()
                }
                ButtonPair {
                    objectName: "return-link-buttons"
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    visible: parent.returnLink
                    secondaryShare: 1 / 2
                    secondaryText: "复制返回链接"
                    secondaryIcon: "content_copy"
                    secondaryKey: "copy-return-link"
                    primaryText: "完成"
                    primaryKey: "finish-authorization"
                    onSecondaryClicked: pageState.copyReturnLink()
                    onPrimaryClicked: pageState.finish()
                }
            }
        }
    }
}
