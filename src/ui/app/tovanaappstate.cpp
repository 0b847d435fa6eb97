#include "app/tovanaappstate.h"

#include "api/apiclient.h"
#include "async/detachedtask.h"
#include "authorization/openexternaluri.h"
#include "platform/clock.h"
#include "platform/linkreceiver.h"
#include "session/session.h"
#include "shell/desktopwindow.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
// After a renewal that could not reach the service.
constexpr auto renewalRetryDelay = 900s;
}

TovanaAppState::TovanaAppState(const Services &services, const QUrl &serviceBaseUrl, QObject *parent)
    : QObject(parent)
    , m_session(services.session)
    , m_window(services.window)
    , m_urlLauncher(services.urlLauncher)
    , m_clock(services.clock)
    , m_api(new ApiClient(services.session, serviceBaseUrl, this))
{
    m_renewalTimer.setSingleShot(true);
    m_renewalTimer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_renewalTimer, &QTimer::timeout, this, [this] { startDetached(renewSession()); });

    if (qGuiApp) {
        m_lifecycleListener = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &TovanaAppState::applicationStateChanged);
    }
    m_sessionListener = connect(m_session, &Session::changed, this, &TovanaAppState::sessionChanged);
    m_linkSubscription = connect(services.links, &LinkReceiver::linkReceived, this, &TovanaAppState::handleAuthorizationLink);
    chooseScreen();
    scheduleRenewalCheck(std::nullopt, true);
}

TovanaAppState::~TovanaAppState()
{
    m_renewalTimer.stop();
    disconnect(m_linkSubscription);
    disconnect(m_sessionListener);
    disconnect(m_lifecycleListener);
}

void TovanaAppState::handleAuthorizationLink(const QUrl &link)
{
    std::optional<AuthorizationRequest> request = AuthorizationRequest::tryParse(link);
    if (!request) {
        return;
    }
    setPendingRequest(std::move(request));
    m_window->show();
}

void TovanaAppState::finishAuthorization()
{
    setPendingRequest(std::nullopt);
}

void TovanaAppState::cancelPendingAuthorization()
{
    setPendingRequest(std::nullopt);
}

QCoro::Task<bool> TovanaAppState::openExternal(QUrl uri)
{
    return openExternalUri(m_urlLauncher, std::move(uri));
}

void TovanaAppState::setPendingRequest(std::optional<AuthorizationRequest> request)
{
    m_pendingRequest = std::move(request);
    Q_EMIT pendingRequestChanged();
    chooseScreen();
}

void TovanaAppState::sessionChanged()
{
    chooseScreen();
    scheduleRenewalCheck(std::nullopt, true);
}

void TovanaAppState::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        scheduleRenewalCheck(std::nullopt, true);
    }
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
    if (screen != m_screen || key != m_screenKey) {
        m_screen = screen;
        m_screenKey = key;
        Q_EMIT screenChanged();
    }
}

void TovanaAppState::scheduleRenewalCheck(std::optional<std::chrono::milliseconds> after, bool immediate)
{
    m_renewalTimer.stop();
    if (!m_session->isSignedIn()) {
        return;
    }
    if (immediate && m_session->needsDailyRenewal()) {
        startDetached(renewSession());
        return;
    }
    m_renewalTimer.start(after.value_or(untilNextLocalMidnight()));
}

QCoro::Task<> TovanaAppState::renewSession()
{
    if (m_renewing || !m_session->needsDailyRenewal()) {
        scheduleRenewalCheck();
        co_return;
    }
    QPointer<TovanaAppState> self(this);
    m_renewing = true;
    bool refreshed = false;
    try {
        refreshed = co_await m_api->refresh();
    } catch (...) {
        if (self) {
            m_renewing = false;
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    m_renewing = false;
    if (m_session->isSignedIn()) {
        scheduleRenewalCheck(refreshed ? std::nullopt : std::optional<std::chrono::milliseconds>(renewalRetryDelay));
    }
}

std::optional<std::chrono::milliseconds> TovanaAppState::renewalDueIn() const
{
    if (!m_renewalTimer.isActive()) {
        return std::nullopt;
    }
    return m_renewalTimer.remainingTimeAsDuration();
}

std::chrono::milliseconds TovanaAppState::untilNextLocalMidnight() const
{
    const QDateTime now = m_clock->now().toLocalTime();
    // Not 00:00 itself: where daylight saving starts at midnight that time does
    // not exist, and the check would run at once, again and again, all day.
    const QDateTime midnight = now.date().addDays(1).startOfDay();
    return std::chrono::milliseconds(std::max<qint64>(now.msecsTo(midnight), 0));
}
