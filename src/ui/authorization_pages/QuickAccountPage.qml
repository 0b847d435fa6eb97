import QtQuick
import QtQuick.Layouts
import Tovana

// The quick account page, for a "quick_create" link: the person sets or
// confirms the password of the user name the application proposes, and sees
// the account the service verified or created. No sign-in is needed. One
// card, whose content follows the state: the failed lookup, the lookup under
// way, the form, the result.
Item {
    id: page

    required property AppServices services
    required property authorizationRequest request

    // The request is over for this page; the root ends it.
    signal finished

    objectName: "quickAccountPage"

    QuickAccountPageState {
        id: pageState
        services: page.services
        request: page.request
        onNoticeRequested: (text, error) => TransientNotice.show(text, error)
        onFinished: page.finished()
        onViewChanged: page.focusFormWhenShown()
    }

    // The password is the only thing to fill in, so the form opens in it;
    // later, once the form's bindings have made the field visible.
    function focusFormWhenShown() {
        Qt.callLater(() => {
            if (pageState.view === QuickAccountPageState.Form) {
                passwordField.focusInput();
            }
        });
    }

    Component.onCompleted: focusFormWhenShown()

    RequestPageFrame {
        anchors.fill: parent

        ColumnLayout {
            spacing: 0

            RequestError {
                Layout.fillWidth: true
                visible: pageState.view === QuickAccountPageState.Error
                heading: "快速创建请求无效"
                onBackRequested: pageState.finish()
            }

            LoadingArea {
                objectName: "loading"
                Layout.fillWidth: true
                implicitHeight: 240
                visible: pageState.view === QuickAccountPageState.Loading
            }

            ColumnLayout {
                readonly property bool result: pageState.view === QuickAccountPageState.Result

                Layout.fillWidth: true
                visible: pageState.view === QuickAccountPageState.Form || result
                spacing: 0

                RequestHeader {
                    Layout.fillWidth: true
                    iconName: "bolt"
                    label: "快速账号"
                    name: pageState.applicationName
                }
                StyledText {
                    objectName: "page-heading"
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    text: parent.result ? "账号已准备好" : "确认登录名并设置密码"
                    textRole: Theme.type.headlineSmall
                }
                StyledText {
                    objectName: "page-explanation"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: parent.result ? pageState.resultText : "用户名存在时将验证密码并登录；不存在时会自动创建账号。"
                }
                IdentityRow {
                    objectName: "quick-account-username"
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    label: "用户名"
                    value: pageState.username
                }
                IdentityRow {
                    objectName: "quick-account-email"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: pageState.email.length > 0
                    label: "邮箱"
                    value: pageState.email
                }

                FilledTextField {
                    id: passwordField
                    objectName: "quick-account-password"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: !parent.result
                    label: "鸣啾啾密码"
                    hint: "至少 8 位"
                    leadingIcon: "lock"
                    masked: !pageState.passwordVisible
                    trailingIcon: pageState.passwordVisible ? "visibility_off" : "visibility"
                    trailingToolTip: pageState.passwordVisible ? "隐藏密码" : "显示密码"
                    // Kept from learning or suggesting it also while shown in clear.
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhHiddenText
                    enterKeyType: Qt.EnterKeyGo
                    errorText: pageState.passwordError
                    text: pageState.password
                    onTextEdited: pageState.password = text
                    onTrailingClicked: pageState.togglePasswordVisible()
                    // The state ignores it while a submission is under way.
                    onAccepted: pageState.submit()
                }
                SecurityNote {
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: !parent.result
                    text: "密码只发送给鸣啾啾，不会出现在第三方链接或回调中。"
                }
                SecurityNote {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: !parent.result
                    text: "应用最终只会收到一次性授权码，并兑换得到啾啾号。"
                }
                ButtonPair {
                    objectName: "form-buttons"
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    visible: !parent.result
                    secondaryText: "取消"
                    secondaryKey: "cancel-quick-account"
                    primaryText: "继续并返回应用"
                    primaryIcon: "arrow_forward"
                    primaryKey: "submit-quick-account"
                    busy: pageState.busy
                    onSecondaryClicked: pageState.deny()
                    onPrimaryClicked: pageState.submit()
                }

                IdentityRow {
                    objectName: "quick-account-number"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: parent.result
                    label: "啾啾号"
                    value: pageState.account
                }
                StyledText {
                    objectName: "return-link-text"
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    visible: parent.result
                    text: pageState.returnLinkText
                    balanced: true
                }
                // As on the consent page: the link to copy, and a way back to the client.
                ButtonPair {
                    objectName: "return-link-buttons"
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    visible: parent.result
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
