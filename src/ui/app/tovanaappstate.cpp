#include "app/tovanaappstate.h"

#include "services/appservices.h"
#include "logging/logcategories.h"
#include "platform/linkreceiver.h"
#include "session/session.h"
#include "shell/desktopwindow.h"

using namespace Qt::StringLiterals;

TovanaAppState::TovanaAppState(AppServices *services, LinkReceiver *links, DesktopWindow *window, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_session(services->session)
    , m_window(window)
{
    // Both connections end with this object, before the session and the receiver go.
    connect(m_session, &Session::changed, this, &TovanaAppState::chooseScreen);
    connect(links, &LinkReceiver::linkReceived, this, &TovanaAppState::handleAuthorizationLink);
    chooseScreen();
}

void TovanaAppState::handleAuthorizationLink(const QUrl &link, const QString &activationToken)
{
    std::optional<AuthorizationRequest> request = AuthorizationRequest::tryParse(link);
    if (!request) {
        // The link itself may carry a code challenge or a state: it stays out of the log.
        qCInfo(lcLinks) << "dropped a link that is not a valid authorization request";
        return;
    }
    setPendingRequest(std::move(request));
    m_window->show(activationToken);
}

void TovanaAppState::finishAuthorization()
{
    if (m_pendingRequest) {
        setPendingRequest(std::nullopt);
    }
}

void TovanaAppState::setPendingRequest(std::optional<AuthorizationRequest> request)
{
    m_pendingRequest = std::move(request);
    Q_EMIT pendingRequestChanged();
    chooseScreen();
}

void TovanaAppState::chooseScreen()
{
    Screen screen = Screen::SignIn;
    if (m_pendingRequest && m_pendingRequest->isQuickCreate()) {
        screen = Screen::QuickAccount;
    } else if (m_session->isSignedIn()) {
        screen = m_pendingRequest ? Screen::Consent : Screen::MessageCenter;
    }
    // The authorization pages belong to one request: another state means a fresh page.
    QString key = QString::number(static_cast<int>(screen));
    if (screen == Screen::Consent || screen == Screen::QuickAccount) {
        key += u':' + m_pendingRequest->state();
    }
    if (key != m_screenKey) {
        m_screen = screen;
        m_screenKey = key;
        Q_EMIT screenChanged();
    }
}
