#pragma once

#include "platform/platformservices.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <memory>
#include <optional>

class ApiClient;
class AppServices;
class DailyRenewal;
class StreamResumePoint;
class DesktopShellState;
class DesktopWindow;
class NotificationService;
class QuickWindowHost;
class Session;
class TovanaAppState;

// Brings the client up in its fixed order and owns what lives for the whole
// process. Members are declared so that the screens go before the state they
// draw, and the state before the session and the platform.
class ClientStartup : public QObject
{
    Q_OBJECT

public:
    ClientStartup(PlatformServices platform, QUrl serviceBaseUrl, QObject *parent = nullptr);
    ~ClientStartup() override;

    // How the window comes up: shown and focused, or (started with the
    // session) not at all, with the tray at once.
    enum class StartMode { Window, Background };

    // Makes the main window and applies its settings; shows and focuses it,
    // or in the background puts the client into the tray without showing it.
    // Where no tray is available the window is shown all the same (minimised
    // where the desktop allows), so the client never runs unreachable. False
    // when the window could not be made.
    bool showWindow(StartMode mode = StartMode::Window);

    // Registers desktop notifications, loads the session and puts the screens
    // into the window; the tray and the network's state follow the first
    // frame that shows them. `startLink` is the link this process was started
    // with, if any.
    QCoro::Task<> run(std::optional<QUrl> startLink);

    [[nodiscard]] DesktopWindow *desktopWindow() const { return m_desktopWindow.get(); }
    [[nodiscard]] TovanaAppState *appState() const { return m_appState.get(); }
    [[nodiscard]] QQmlApplicationEngine &engine() { return *m_engine; }
    // The tray shell, once it is made; null before.
    [[nodiscard]] DesktopShellState *shell() const { return m_shell.get(); }

Q_SIGNALS:
    // The window's graphics could not be set up (no usable GPU, say): Qt
    // Quick draws nothing more in this process. Connected, Qt no longer
    // ends the process itself.
    void graphicsFailed(const QString &reason);

private:
    // Puts the client into the tray and starts following the network's
    // state: what the first screen does without. Once.
    void completeStartup();
    // The first close into the tray ever says where the window went, once per person.
    void sayWhereTheWindowWent();

    PlatformServices m_platform;
    QUrl m_serviceBaseUrl;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<DailyRenewal> m_renewal;
    std::unique_ptr<StreamResumePoint> m_streamResumePoint;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<TovanaAppState> m_appState;
    std::unique_ptr<QuickWindowHost> m_windowHost;
    std::unique_ptr<DesktopWindow> m_desktopWindow;
    std::unique_ptr<DesktopShellState> m_shell;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

// Application names, the Material style and tray residence; before any window exists.
void configureApplication();
