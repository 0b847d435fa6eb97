#include "api/servicebaseurl.h"
#include "app/graphicsfallback.h"
#include "app/startup.h"
#include "async/detachedtask.h"
#include "platform/activationtoken.h"
#include "platform/clock.h"
#include "platform/localsocketlinkreceiver.h"
#include "platform/securecredentialstore.h"
#include "platform/settingspreferencesstore.h"
#include "platform/systemplatformservices.h"
#include "session/uninstallpreparation.h"
#include "shell/commandline.h"
#include "shell/desktopwindow.h"

#include <QApplication>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(TovanaPlugin)

namespace
{
// Without a window: the uninstaller runs it, and waits for it.
int runUninstallPreparation(int argc, char *argv[])
{
    configureApplication();
    QCoreApplication app(argc, argv);
    const std::unique_ptr<SecureCredentialStore> store = systemCredentialStore();
    SettingsPreferencesStore preferences;
    SystemClock clock;
    // Started from the event loop, so that its exit() cannot come before exec().
    QTimer::singleShot(0, &app, [&] {
        startDetached([](SecureCredentialStore *store, PreferencesStore *preferences, const Clock *clock) -> QCoro::Task<> {
            const bool prepared = co_await prepareForUninstall(LocalSocketLinkReceiver::defaultServerName(), store, preferences, clock);
            QCoreApplication::exit(prepared ? 0 : 1);
        }(store.get(), &preferences, &clock));
    });
    return app.exec();
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}
}

int main(int argc, char *argv[])
{
    // Read before anything else: the usage and the version need no display
    // and must not reach a client that is already running.
    const CommandLine commandLine = CommandLine::parse(argumentsOf(argc, argv));
    switch (commandLine.action) {
    case CommandLine::Action::ShowUsage:
        std::fputs(qPrintable(CommandLine::usage()), stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        std::fputs("tovana " TOVANA_VERSION "\n", stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "tovana: %s\n\n%s", qPrintable(commandLine.problem), qPrintable(CommandLine::usage()));
        return 2;
    case CommandLine::Action::PrepareUninstall:
        return runUninstallPreparation(argc, argv);
    case CommandLine::Action::Run:
        break;
    }

    // Before anything worth logging happens.
    keepPlatformLog();
    // Before any window, or the taskbar would file this one apart from the
    // shortcut that started it.
    nameProcess();
    configureApplication();
    QApplication app(argc, argv);

    const ServiceBaseUrl serviceBaseUrl = ServiceBaseUrl::fromEnvironment();
    if (serviceBaseUrl.url.isEmpty()) {
        std::fprintf(stderr, "tovana: %s\n", qPrintable(serviceBaseUrl.problem));
        return 2;
    }

    // One process per user: a later start hands its link (or its wish for the
    // window) to the first, with the token that lets the first one's window
    // come forward on Wayland.
    const std::optional<QUrl> startLink = commandLine.link;
    const QString serverName = LocalSocketLinkReceiver::defaultServerName();
    const QString activationToken = ActivationToken::fromEnvironment();
    // Started with the session while a client already runs: nothing to show, nothing to do.
    if (commandLine.background && !startLink && LocalSocketLinkReceiver::isRunning(serverName)) {
        return 0;
    }
    switch (LocalSocketLinkReceiver::handOver(serverName, startLink.value_or(QUrl()), activationToken)) {
    case LocalSocketLinkReceiver::HandOver::Delivered:
        return 0;
    case LocalSocketLinkReceiver::HandOver::Refused:
        std::fprintf(stderr, "tovana: the running client refused the link\n");
        return 1;
    case LocalSocketLinkReceiver::HandOver::NoReceiver:
        break;
    }
    LocalSocketLinkReceiver links;
    if (!links.listen(serverName)) {
        // Another client may have started listening a moment ago: hand over to it after all.
        if (LocalSocketLinkReceiver::handOver(serverName, startLink.value_or(QUrl()), activationToken) == LocalSocketLinkReceiver::HandOver::Delivered) {
            return 0;
        }
        // Without the socket a second client could run beside the first and links would reach neither.
        std::fprintf(stderr, "tovana: cannot listen for links on %s, and no running client took over\n", qPrintable(serverName));
        return 1;
    }

    ClientStartup client(systemPlatformServices(&links), serviceBaseUrl.url);
    QObject::connect(&client, &ClientStartup::graphicsFailed, &app, [&links](const QString &reason) {
        // The new process must find no one listening, or it would hand itself over to this one.
        links.close();
        QCoreApplication::exit(restartOnSoftwareRenderer(reason) ? 0 : 1);
    });
    if (!client.showWindow(commandLine.background ? ClientStartup::StartMode::Background : ClientStartup::StartMode::Window)) {
        return 1;
    }
    QObject::connect(&links, &LocalSocketLinkReceiver::activationRequested, client.desktopWindow(), &DesktopWindow::show);
    // The uninstaller's request: the window, the tray icon and the listener go as after 退出.
    QObject::connect(&links, &LocalSocketLinkReceiver::quitRequested, &app, &QCoreApplication::quit);
    startDetached([](ClientStartup &client, std::optional<QUrl> link) -> QCoro::Task<> {
        try {
            co_await client.run(link);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "tovana: start-up failed: %s\n", error.what());
            QCoreApplication::exit(1);
        }
    }(client, startLink));
    return app.exec();
}
