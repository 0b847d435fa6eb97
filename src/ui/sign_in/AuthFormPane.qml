import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovana

// The form of the sign-in page, the same in both layouts: at most 420 wide,
// centred on white, scrolling when the window is too low.
Rectangle {
    id: pane

    required property AuthPageState pageState
    property bool hasPendingAuthorization
    property string storageProblem
    readonly property real edge: 24

    signal cancelAuthorizationRequested

    color: Theme.colors.surface

    Flickable {
        id: scroller
        objectName: "formScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, form.implicitHeight + 2 * pane.edge)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: AppScrollBar {}

        ColumnLayout {
            id: form
            width: Math.min(420, scroller.width - 2 * pane.edge)
            x: Math.round((scroller.width - width) / 2)
            y: Math.round((scroller.contentHeight - implicitHeight) / 2)
            spacing: 0

            // The two notices are made only while they show: most starts need neither.
            Loader {
                objectName: "authorization-login-notice"
                Layout.fillWidth: true
                Layout.bottomMargin: 20
                active: pane.hasPendingAuthorization
                visible: active
                sourceComponent: InlineNotice {
                    iconName: "login"
                    text: "登录后继续确认第三方应用授权"
                    actionText: "取消"
                    onActionTriggered: pane.cancelAuthorizationRequested()
                }
            }

            Loader {
                objectName: "keyring-unavailable-notice"
                Layout.fillWidth: true
                Layout.bottomMargin: 20
                active: pane.storageProblem.length > 0
                visible: active
                sourceComponent: InlineNotice {
                    error: true
                    iconName: "no_encryption"
                    text: "无法访问系统密钥环，登录状态无法安全保存。请启用或解锁密钥环后再登录。"
                    detail: pane.storageProblem
                }
            }

            StyledText {
                Layout.fillWidth: true
                textRole: Theme.type.headlineMedium
                text: pane.pageState.registerMode ? "创建你的鸣啾啾号" : "欢迎回来"
            }
            StyledText {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: pane.pageState.registerMode ? "注册后获得专属数字账号，集中接收每一条重要通知。" : "登录你的账号，继续查看实时消息。"
            }

            SegmentedSwitch {
                objectName: "modeSwitch"
                Layout.fillWidth: true
                Layout.topMargin: 24
                Layout.bottomMargin: 20
                firstLabel: "登录"
                secondLabel: "注册"
                secondSelected: pane.pageState.registerMode
                onOptionTapped: second => pane.pageState.setMode(second)
            }

            // The display name exists only when registering; it opens and closes
            // instead of popping, and keeps its text while closed.
            Item {
                id: displayNameSlot

                property real openHeight: pane.pageState.registerMode ? displayNameField.implicitHeight + 14 : 0

                Layout.fillWidth: true
                Layout.preferredHeight: openHeight
                visible: openHeight > 0
                clip: true
                Behavior on openHeight {
                    NumberAnimation {
                        duration: 180
                        easing.type: Easing.OutCubic
                    }
                }

                FilledTextField {
                    id: displayNameField
                    objectName: "displayNameField"
                    width: parent.width
                    label: "你的称呼"
                    hint: "例如：小鸣"
                    leadingIcon: "person"
                    enterKeyType: Qt.EnterKeyNext
                    errorText: pane.pageState.displayNameError
                    text: pane.pageState.displayName
                    onTextEdited: pane.pageState.displayName = text
                    onAccepted: identifierField.focusInput()
                }
            }

            FilledTextField {
                id: identifierField
                objectName: "identifierField"
                Layout.fillWidth: true
                label: pane.pageState.registerMode ? "邮箱" : "用户名或邮箱"
                hint: pane.pageState.registerMode ? "name@example.com" : "用户名 / name@example.com"
                leadingIcon: pane.pageState.registerMode ? "mail" : "person"
                inputMethodHints: pane.pageState.registerMode ? Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase : Qt.ImhNone
                enterKeyType: Qt.EnterKeyNext
                errorText: pane.pageState.identifierError
                text: pane.pageState.identifier
                onTextEdited: pane.pageState.identifier = text
                onAccepted: passwordField.focusInput()
            }

            FilledTextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                Layout.topMargin: 14
                label: "密码"
                hint: "至少 8 位"
                leadingIcon: "lock"
                masked: !pane.pageState.passwordVisible
                trailingIcon: pane.pageState.passwordVisible ? "visibility_off" : "visibility"
                trailingToolTip: pane.pageState.passwordVisible ? "隐藏密码" : "显示密码"
                enterKeyType: Qt.EnterKeyDone
                errorText: pane.pageState.passwordError
                text: pane.pageState.password
                onTextEdited: pane.pageState.password = text
                onTrailingClicked: pane.pageState.togglePasswordVisible()
                // The state ignores it while a request is in flight.
                onAccepted: pane.pageState.submit()
            }

            FilledButton {
                objectName: "submitButton"
                Layout.fillWidth: true
                Layout.topMargin: 22
                text: pane.pageState.registerMode ? "注册并获取鸣啾啾号" : "登录鸣啾啾"
                trailingIcon: "arrow_forward"
                busy: pane.pageState.busy
                enabled: !pane.pageState.busy
                onClicked: pane.pageState.submit()
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                spacing: 6

                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "shield"
                    size: 16
                    color: Theme.colors.mutedText
                }
                StyledText {
                    anchors.verticalCenter: parent.verticalCenter
                    textRole: Theme.type.bodySmall
                    color: Theme.colors.mutedText
                    wrapMode: Text.NoWrap
                    text: "你的消息内容只在客户端展示"
                }
            }
        }
    }
}
