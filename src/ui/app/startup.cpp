#include "app/startup.h"

#include "api/apiclient.h"
#include "services/appservices.h"
#include "app/framereport.h"
#include "app/tovanaappstate.h"
#include "async/detachedtask.h"
#include "logging/logcategories.h"
#include "notifications/notificationservice.h"
#include "platform/applicationlifecycle.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktopnotifications.h"
#include "platform/linkreceiver.h"
#include "platform/networkreachability.h"
#include "platform/preferencesstore.h"
#include "platform/quickwindowhost.h"
#include "platform/securecredentialstore.h"
#include "platform/storageerror.h"
#include "platform/systemresume.h"
#include "platform/trayicon.h"
#include "platform/urllauncher.h"
#include "session/dailyrenewal.h"
#include "session/session.h"
#include "shell/desktopshellstate.h"
#include "shell/desktopwindow.h"
#include "theme/apptheme.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{
constexpr std::chrono::seconds trayLatest{2};
// Set once the person has been told that a closed window leaves the client in the tray.
const QString stillRunningToldKey = u"tray_still_running_told"_s;
}

void configureApplication()
{
    QGuiApplication::setApplicationName(u"tovana"_s);
    QGuiApplication::setOrganizationName(u"Tovana"_s);
    QGuiApplication::setApplicationDisplayName(u"鸣啾啾"_s);
    QGuiApplication::setDesktopFileName(u"com.mingjiujiu.Tovana"_s);
    QQuickStyle::setStyle(u"Material"_s);
    // Closing the window hides it to the tray; the client ends only through
    // the tray menu (or when the window closes with nothing holding it).
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

ClientStartup::ClientStartup(PlatformServices platform, QUrl serviceBaseUrl, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_serviceBaseUrl(std::move(serviceBaseUrl))
{
}

ClientStartup::~ClientStartup()
{
    // The screens refer to the state; they go first.
    m_engine.reset();
    m_appState.reset();
}

bool ClientStartup::showWindow(StartMode mode)
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // Where the module's qmldir lies, so `import Tovana` also finds the QML
    // types of other folders; Qt 6.4 does not search it by default.
    m_engine->addImportPath(u"qrc:/qt/qml"_s);
    m_engine->load(QUrl(u"qrc:/qt/qml/Tovana/app/Main.qml"_s));
    auto *window = m_engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!window) {
        return false;
    }
    connect(window, &QQuickWindow::sceneGraphError, this, [this](QQuickWindow::SceneGraphError, const QString &message) { Q_EMIT graphicsFailed(message); });
    m_windowHost = std::make_unique<QuickWindowHost>(window);
    // The window's colour and title come from where the QML takes its looks.
    const AppTheme theme = buildAppTheme();
    m_windowHost->applyMainWindowSettings(theme.window.color, theme.window.title);
    m_desktopWindow = std::make_unique<DesktopWindow>(m_windowHost.get());
    reportFramesIfAsked(window);
    // The tray (its icon image, its menu, its registration with the desktop)
    // and the network's state are nothing the first screen shows, so they
    // come once that screen is drawn (see run()). Until then closing only
    // asks; a close in that moment brings the tray at once and is then
    // handled like any later one.
    m_windowHost->setCloseBlocked(true);
    connect(m_windowHost.get(), &WindowHost::closeRequested, this, [this] {
        if (!m_shell) {
            completeStartup();
            Q_EMIT m_windowHost->closeRequested();
        }
    });
    if (mode == StartMode::Background) {
        // Nothing is drawn to wait for.
        completeStartup();
        if (m_platform.trayIcon && m_platform.trayIcon->isAvailable()) {
            return true;
        }
        if (m_windowHost->canMinimize()) {
            m_windowHost->minimize();
        } else {
            m_windowHost->show();
        }
        return true;
    }
    // A window that is never drawn (kept off screen by the desktop) still
    // gets its tray and the network's state.
    QTimer::singleShot(trayLatest, this, &ClientStartup::completeStartup);
    m_windowHost->show();
    // A token the launcher started this process with is in the environment,
    // where Qt's Wayland platform takes it from by itself.
    m_windowHost->focus(QString());
    return true;
}

void ClientStartup::completeStartup()
{
    if (m_shell) {
        return;
    }
    m_shell = std::make_unique<DesktopShellState>(m_windowHost.get(), m_platform.trayIcon.get(), m_desktopWindow.get());
    connect(m_shell.get(), &DesktopShellState::hiddenToTray, this, &ClientStartup::sayWhereTheWindowWent);
    // The message center holds this object from the start; what it reports
    // from now on reaches the reconnect all the same.
    if (m_platform.networkReachability) {
        m_platform.networkReachability->watch();
    }
}

void ClientStartup::sayWhereTheWindowWent()
{
    // Windows 11 puts a new tray icon into the overflow: without a word the
    // client looks as if it quit.
    PreferencesStore *preferences = m_platform.preferences.get();
    if (!m_notifications || !preferences) {
        return;
    }
    try {
        if (preferences->value(stillRunningToldKey)) {
            return;
        }
        preferences->setValue(stillRunningToldKey, u"1"_s);
    } catch (const StorageError &error) {
        // Said every time rather than never.
        qCWarning(lcShell) << "cannot remember that the tray was pointed out:" << error.what();
    }
    startDetached(m_notifications->showNotice(u"tovana:still-running"_s, u"鸣啾啾 仍在运行，可从通知区域打开"_s), "saying where the window went");
}

QCoro::Task<> ClientStartup::run(std::optional<QUrl> startLink)
{
    QPointer<ClientStartup> self(this);
    // A click on a notification brings the window forward, also from the tray.
    auto showWindow = [window = QPointer<DesktopWindow>(m_desktopWindow.get())](const QString &activationToken) {
        if (window) {
            window->show(activationToken);
        }
    };
    m_notifications = std::make_unique<NotificationService>(m_platform.notifications.get(), std::move(showWindow));
    // Not awaited: the first screen needs no notification service, and a
    // notification asked for before the answer waits for it.
    startDetached(m_notifications->initialize(), "registering with the notification service");
    std::unique_ptr<Session> session;
    try {
        session = co_await Session::load(m_platform.credentialStore.get(), m_platform.preferences.get(), m_platform.clock.get());
    } catch (const StorageError &error) {
        // Without a keyring the client still starts, signed out, and says why on the sign-in page.
        qCWarning(lcSession) << "the secure store cannot be used:" << error.what();
        session = Session::unavailable(m_platform.credentialStore.get(), m_platform.preferences.get(), m_platform.clock.get(), QString::fromUtf8(error.what()));
    }
    if (!self) {
        co_return;
    }
    m_session = std::move(session);
    m_api = std::make_unique<ApiClient>(m_session.get(), m_serviceBaseUrl);
    ApiClient *api = m_api.get();
    m_renewal = std::make_unique<DailyRenewal>(
        m_session.get(), [api] { return api->refresh(); }, m_platform.clock.get(), m_platform.lifecycle.get(), m_platform.systemResume.get());
    m_services = std::make_unique<AppServices>();
    m_services->api = api;
    m_services->session = m_session.get();
    m_services->notifications = m_notifications.get();
    m_services->clipboard = m_platform.clipboard.get();
    m_services->urlLauncher = m_platform.urlLauncher.get();
    m_services->systemResume = m_platform.systemResume.get();
    m_services->networkReachability = m_platform.networkReachability.get();
    m_services->launchAtLogin = m_platform.launchAtLogin.get();
    m_streamResumePoint = std::make_unique<StreamResumePoint>(m_platform.preferences.get(), m_session.get());
    m_services->streamResumePoint = m_streamResumePoint.get();
    m_appState = std::make_unique<TovanaAppState>(m_services.get(), m_platform.links, m_desktopWindow.get());
    QObject *window = m_engine->rootObjects().constFirst();
    connect(qobject_cast<QQuickWindow *>(window), &QQuickWindow::frameSwapped, this, &ClientStartup::completeStartup,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->setProperty("appState", QVariant::fromValue(m_appState.get()));
    if (startLink) {
        m_appState->handleAuthorizationLink(*startLink);
    }
}
