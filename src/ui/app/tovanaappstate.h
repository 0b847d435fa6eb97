#pragma once

#include "authorization/authorizationrequest.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ApiClient;
class Clipboard;
class DesktopWindow;
class LinkReceiver;
class NetworkReachability;
class NotificationService;
class Session;
class SystemResume;
class UrlLauncher;

// The root of the screen tree: picks the screen from the session and the
// pending authorization request, and takes in authorization links.
class TovanaAppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made at start-up")
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(ApiClient *api READ api CONSTANT)
    Q_PROPERTY(Session *session READ session CONSTANT)
    Q_PROPERTY(NotificationService *notifications READ notifications CONSTANT)
    Q_PROPERTY(Clipboard *clipboard READ clipboard CONSTANT)
    Q_PROPERTY(UrlLauncher *urlLauncher READ urlLauncher CONSTANT)
    Q_PROPERTY(SystemResume *systemResume READ systemResume CONSTANT)
    Q_PROPERTY(NetworkReachability *networkReachability READ networkReachability CONSTANT)
    Q_PROPERTY(bool hasPendingAuthorization READ hasPendingAuthorization NOTIFY pendingRequestChanged)
    Q_PROPERTY(AuthorizationRequest pendingRequest READ pendingRequestOrEmpty NOTIFY pendingRequestChanged)

public:
    enum class Screen { SignIn, MessageCenter, Consent, QuickAccount };
    Q_ENUM(Screen)

    struct Services {
        Session *session = nullptr;
        ApiClient *api = nullptr;
        LinkReceiver *links = nullptr;
        DesktopWindow *window = nullptr;
        NotificationService *notifications = nullptr;
        Clipboard *clipboard = nullptr;
        UrlLauncher *urlLauncher = nullptr;
        SystemResume *systemResume = nullptr;
        NetworkReachability *networkReachability = nullptr;
    };

    explicit TovanaAppState(const Services &services, QObject *parent = nullptr);

    [[nodiscard]] Screen screen() const { return m_screen; }
    [[nodiscard]] ApiClient *api() const { return m_api; }
    [[nodiscard]] Session *session() const { return m_session; }
    [[nodiscard]] NotificationService *notifications() const { return m_notifications; }
    [[nodiscard]] Clipboard *clipboard() const { return m_clipboard; }
    [[nodiscard]] UrlLauncher *urlLauncher() const { return m_urlLauncher; }
    [[nodiscard]] SystemResume *systemResume() const { return m_systemResume; }
    [[nodiscard]] NetworkReachability *networkReachability() const { return m_networkReachability; }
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

    Session *m_session;
    ApiClient *m_api;
    DesktopWindow *m_window;
    NotificationService *m_notifications;
    Clipboard *m_clipboard;
    UrlLauncher *m_urlLauncher;
    SystemResume *m_systemResume;
    NetworkReachability *m_networkReachability;
    std::optional<AuthorizationRequest> m_pendingRequest;
    Screen m_screen = Screen::SignIn;
    QString m_screenKey;
};
