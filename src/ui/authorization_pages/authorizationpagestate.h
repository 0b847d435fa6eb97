#pragma once

#include "api/profile.h"
#include "authorization_pages/applicationrequeststate.h"

#include <QString>
#include <optional>

// The consent page's state: a signed-in person decides whether an external
// application may learn their account number. The application and the
// profile are looked up at once; approving sends the request and opens the
// service's "redirect_to", refusing opens the request's error callback, and a
// URI the system cannot open is offered as a return link instead. Nothing is
// ever approved without the person pressing the button.
class AuthorizationPageState : public ApplicationRequestState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    // The heading: "<name> 想使用鸣啾啾登录", or "已完成授权" once a return link is offered.
    Q_PROPERTY(QString heading READ heading NOTIFY viewChanged)
    // The application's "description"; empty when it has none.
    Q_PROPERTY(QString description READ description NOTIFY applicationChanged)
    // The signed-in person's account number; empty when the profile has none.
    Q_PROPERTY(QString account READ account NOTIFY viewChanged)
    // Under "授权请求无效": the service's message, or "无法读取授权请求".
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    // "未能自动打开 <name>。你可以复制返回链接，粘贴到该应用中继续。"
    Q_PROPERTY(QString returnLinkText READ returnLinkText NOTIFY applicationChanged)
    Q_PROPERTY(QString returnUri READ returnUriText NOTIFY viewChanged)

public:
    // In this order of precedence: a failed lookup, a lookup under way, the
    // decision, the return link.
    enum class View { Loading, Error, Decision, ReturnLink };
    Q_ENUM(View)

    explicit AuthorizationPageState(QObject *parent = nullptr);

    [[nodiscard]] View view() const;
    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString account() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] QString returnLinkText() const;
    [[nodiscard]] QString returnUriText() const;

    // "同意并返回应用"; nothing while busy, before the application is known or once a return link is offered.
    Q_INVOKABLE void approve();
    // "拒绝"; nothing while busy, before the application is known or once a return link is offered.
    Q_INVOKABLE void deny();

Q_SIGNALS:
    void viewChanged();

protected:
    QCoro::Task<> load() override;
    [[nodiscard]] QUrl returnLink() const override { return m_returnUri.value_or(QUrl()); }

private:
    QCoro::Task<> sendApproval();
    QCoro::Task<> sendRefusal();
    // Opens `uri` outside the client; ends the request when it opened, and
    // otherwise offers it as the return link.
    QCoro::Task<> returnToApplication(QUrl uri);

    std::optional<Profile> m_profile;
    std::optional<QString> m_loadError; // the text under "授权请求无效"
    std::optional<QUrl> m_returnUri;
};
