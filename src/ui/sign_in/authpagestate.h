#pragma once

#include "services/appservices.h"
#include "sign_in/authformvalidation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The sign-in page's state: the mode (sign in or register), the three texts,
// which survive a change of mode, the per-field messages of the last
// submission, and the one request in flight. A successful request saves the
// session; the root then replaces the page, so the page never navigates.
class AuthPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppServices *services MEMBER m_services NOTIFY servicesChanged REQUIRED)
    Q_PROPERTY(bool registerMode READ registerMode NOTIFY registerModeChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(bool passwordVisible READ isPasswordVisible NOTIFY passwordVisibleChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier NOTIFY identifierChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString displayNameError READ displayNameError NOTIFY errorsChanged)
    Q_PROPERTY(QString identifierError READ identifierError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)

public:
    explicit AuthPageState(QObject *parent = nullptr);

    [[nodiscard]] bool registerMode() const { return m_input.registering; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] bool isPasswordVisible() const { return m_passwordVisible; }
    [[nodiscard]] QString displayName() const { return m_input.displayName; }
    [[nodiscard]] QString identifier() const { return m_input.identifier; }
    [[nodiscard]] QString password() const { return m_input.password; }
    [[nodiscard]] QString displayNameError() const { return m_errors.displayName; }
    [[nodiscard]] QString identifierError() const { return m_errors.identifier; }
    [[nodiscard]] QString passwordError() const { return m_errors.password; }

    void setDisplayName(const QString &text);
    void setIdentifier(const QString &text);
    void setPassword(const QString &text);

    // Refused while a request is in flight, and when the mode is already `registering`.
    Q_INVOKABLE void setMode(bool registering);
    // Works also while a request is in flight.
    Q_INVOKABLE void togglePasswordVisible();
    // Validates, then sends the form unless a request is already in flight.
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void servicesChanged();
    void registerModeChanged();
    void busyChanged();
    void passwordVisibleChanged();
    void displayNameChanged();
    void identifierChanged();
    void passwordChanged();
    void errorsChanged();
    // A failure for the transient notice, with an error icon.
    void noticeRequested(const QString &text, bool error);

private:
    QCoro::Task<> send(AuthFormInput input);
    void setBusy(bool busy);
    void setErrors(const AuthFormErrors &errors);

    QPointer<AppServices> m_services;
    AuthFormInput m_input;
    AuthFormErrors m_errors;
    bool m_busy = false;
    bool m_passwordVisible = false;
};
