#pragma once

#include "authorization/authorizationrequest.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AppServices;
Q_MOC_INCLUDE("services/appservices.h")
class DesktopWindow;
class LinkReceiver;
class Session;

// The root of the screen tree: picks the screen from the session and the
// pending authorization request, and takes in authorization links.
class TovanaAppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made at start-up")
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    // What every screen state takes.
    Q_PROPERTY(AppServices *services READ services CONSTANT)
    Q_PROPERTY(bool hasPendingAuthorization READ hasPendingAuthorization NOTIFY pendingRequestChanged)
    Q_PROPERTY(AuthorizationRequest pendingRequest READ pendingRequestOrEmpty NOTIFY pendingRequestChanged)

public:
    enum class Screen { SignIn, MessageCenter, Consent, QuickAccount };
    Q_ENUM(Screen)

    // `services` holds the session; `links` and `window` stay with the root.
    TovanaAppState(AppServices *services, LinkReceiver *links, DesktopWindow *window, QObject *parent = nullptr);

    [[nodiscard]] Screen screen() const { return m_screen; }
    [[nodiscard]] AppServices *services() const { return m_services; }
    [[nodiscard]] bool hasPendingAuthorization() const { return m_pendingRequest.has_value(); }
    [[nodiscard]] const std::optional<AuthorizationRequest> &pendingRequest() const { return m_pendingRequest; }

    // Takes a link in: a valid request becomes the pending one, replacing any
    // other, and brings the window forward (with the activation token that
    // came with the link, if any); anything else is dropped.
    void handleAuthorizationLink(const QUrl &link, const QString &activationToken = QString());
    // The pending request is over: the consent or quick account page is done
    // with it, or the person gave it up on the sign-in page.
    Q_INVOKABLE void finishAuthorization();

Q_SIGNALS:
    // A fresh screen is due: another kind of screen, or an authorization page
    // for a request with another state.
    void screenChanged();
    void pendingRequestChanged();

private:
    [[nodiscard]] AuthorizationRequest pendingRequestOrEmpty() const { return m_pendingRequest.value_or(AuthorizationRequest()); }
    void setPendingRequest(std::optional<AuthorizationRequest> request);
    void chooseScreen();

    AppServices *m_services;
    Session *m_session;
    DesktopWindow *m_window;
    std::optional<AuthorizationRequest> m_pendingRequest;
    Screen m_screen = Screen::SignIn;
    QString m_screenKey;
};
