#pragma once

#include "api/apiclient.h"
#include "authorization/authorizationrequest.h"
#include "session/session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class Clock;
class DesktopWindow;
class LinkReceiver;
class UrlLauncher;

// The root of the screen tree: picks the screen from the session and the
// pending authorization request, takes in authorization links and renews the
// session once per local calendar day.
class TovanaAppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made at start-up")
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(QString screenKey READ screenKey NOTIFY screenChanged)
    Q_PROPERTY(ApiClient *api READ api CONSTANT)
    Q_PROPERTY(Session *session READ session CONSTANT)
    Q_PROPERTY(bool hasPendingAuthorization READ hasPendingAuthorization NOTIFY pendingRequestChanged)
    Q_PROPERTY(AuthorizationRequest pendingRequest READ pendingRequestOrEmpty NOTIFY pendingRequestChanged)

public:
    enum class Screen { SignIn, MessageCenter, Consent, QuickAccount };
    Q_ENUM(Screen)

    struct Services {
        Session *session = nullptr;
        LinkReceiver *links = nullptr;
        DesktopWindow *window = nullptr;
        UrlLauncher *urlLauncher = nullptr;
        const Clock *clock = nullptr;
    };

    TovanaAppState(const Services &services, const QUrl &serviceBaseUrl, QObject *parent = nullptr);
    ~TovanaAppState() override;

    [[nodiscard]] Screen screen() const { return m_screen; }
    // Changes whenever a fresh screen is due: a new screen, or a request with another state.
    [[nodiscard]] QString screenKey() const { return m_screenKey; }
    [[nodiscard]] ApiClient *api() const { return m_api; }
    [[nodiscard]] Session *session() const { return m_session; }
    [[nodiscard]] bool hasPendingAuthorization() const { return m_pendingRequest.has_value(); }
    [[nodiscard]] const std::optional<AuthorizationRequest> &pendingRequest() const { return m_pendingRequest; }

    void handleAuthorizationLink(const QUrl &link);
    // The consent or quick account page is done with the pending request.
    Q_INVOKABLE void finishAuthorization();
    // The person gave up the pending request on the sign-in page.
    Q_INVOKABLE void cancelPendingAuthorization();
    // Opens a URI with the system's handler; the authorization pages return to the application with it.
    QCoro::Task<bool> openExternal(QUrl uri);

    // Arms the renewal check `after` from now, or at the next local midnight;
    // with `immediate`, renews at once instead when the session is due.
    void scheduleRenewalCheck(std::optional<std::chrono::milliseconds> after = std::nullopt, bool immediate = false);
    QCoro::Task<> renewSession();
    void sessionChanged();
    void applicationStateChanged(Qt::ApplicationState state);

    // Time until the armed renewal check, when one is armed.
    [[nodiscard]] std::optional<std::chrono::milliseconds> renewalDueIn() const;
    [[nodiscard]] bool isRenewing() const { return m_renewing; }

Q_SIGNALS:
    void screenChanged();
    void pendingRequestChanged();

private:
    [[nodiscard]] AuthorizationRequest pendingRequestOrEmpty() const { return m_pendingRequest.value_or(AuthorizationRequest()); }
    void setPendingRequest(std::optional<AuthorizationRequest> request);
    void chooseScreen();
    [[nodiscard]] std::chrono::milliseconds untilNextLocalMidnight() const;

    Session *m_session;
    DesktopWindow *m_window;
    UrlLauncher *m_urlLauncher;
    const Clock *m_clock;
    ApiClient *m_api;
    QTimer m_renewalTimer;
    QMetaObject::Connection m_linkSubscription;
    QMetaObject::Connection m_sessionListener;
    QMetaObject::Connection m_lifecycleListener;
    std::optional<AuthorizationRequest> m_pendingRequest;
    bool m_renewing = false;
    Screen m_screen = Screen::SignIn;
    QString m_screenKey;
};
