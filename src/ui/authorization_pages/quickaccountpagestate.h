#pragma once

#include "api/quickaccountresult.h"
#include "authorization_pages/applicationrequeststate.h"

#include <QString>
#include <optional>

// The quick account page's state: for a "quick_create" link, the person sets
// or confirms the password of the user name the application proposes; the
// service verifies that account or creates it and answers with the account
// number and the way back. No sign-in is needed, and the password lives only
// in this object: it is cleared after a successful answer and goes with it.
class QuickAccountPageState : public ApplicationRequestState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    // From the link; the person cannot change them. `email` is empty when the link has none.
    Q_PROPERTY(QString username READ username NOTIFY requestChanged)
    Q_PROPERTY(QString email READ email NOTIFY requestChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    // "密码至少 8 位" after a submission with a shorter password, until the next one.
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY passwordErrorChanged)
    Q_PROPERTY(bool passwordVisible READ isPasswordVisible NOTIFY passwordVisibleChanged)
    // The result: the account number, "已创建啾啾号并准备返回应用。" or "已验证账号并准备返回应用。",
    // and "未能自动打开 <name>，可复制返回链接继续。".
    Q_PROPERTY(QString account READ account NOTIFY viewChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY viewChanged)
    Q_PROPERTY(QString returnLinkText READ returnLinkText NOTIFY applicationChanged)

public:
    // In this order of precedence: a failed lookup, a lookup under way, the form, the result.
    enum class View { Loading, Error, Form, Result };
    Q_ENUM(View)

    explicit QuickAccountPageState(QObject *parent = nullptr);

    [[nodiscard]] View view() const;
    [[nodiscard]] QString username() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] QString passwordError() const { return m_passwordError; }
    [[nodiscard]] bool isPasswordVisible() const { return m_passwordVisible; }
    [[nodiscard]] QString account() const;
    [[nodiscard]] QString resultText() const;
    [[nodiscard]] QString returnLinkText() const;

    // "继续并返回应用" and Enter in the password: validates, then sends unless busy.
    Q_INVOKABLE void submit();
    // "取消": opens the error callback and ends the request whatever the system says.
    Q_INVOKABLE void deny();
    // Works also while busy.
    Q_INVOKABLE void togglePasswordVisible();

Q_SIGNALS:
    void viewChanged();
    void passwordChanged();
    void passwordErrorChanged();
    void passwordVisibleChanged();

protected:
    QCoro::Task<> load() override;
    [[nodiscard]] QUrl returnLink() const override;

private:
    QCoro::Task<> send(QString password);
    QCoro::Task<> sendRefusal();

    QString m_password;
    QString m_passwordError;
    bool m_passwordVisible = false;
    bool m_loadFailed = false;
    std::optional<QuickAccountResult> m_result;
};
