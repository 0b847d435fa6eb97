#include "app/startup.h"
#include "app/tovanaappstate.h"
#include "awaittask.h"
#include "controls/transientnotice.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "notifications/notificationservice.h"
#include "services/appservices.h"
#include "shell/desktopshellstate.h"
#include "shell/desktopwindow.h"
#include "sign_in/authpagestate.h"

#include <QCloseEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace
{
// The system's notifications, noting what start-up had done when it registered.
class ObservingNotifications final : public DesktopNotifications
{
public:
    QCoro::Task<bool> registerApplication() override
    {
        if (onRegister) {
            onRegister();
        }
        co_return true;
    }
    QCoro::Task<> show(DesktopNotification) override { co_return; }
    QCoro::Task<> withdraw(quint32, QString) override { co_return; }
    void click() { Q_EMIT activated(u"m-1"_s, QString()); }

    std::function<void()> onRegister;
};

using StoredEntries = QMap<QString, QString>;

PlatformServices fakePlatform(FakeLinkReceiver &links, std::unique_ptr<MemoryCredentialStore> store = std::make_unique<MemoryCredentialStore>())
{
    PlatformServices platform = fakePlatformServices(&links);
    platform.credentialStore = std::move(store);
    return platform;
}

// The service of a signed-in person with an empty inbox and an open stream.
void serveEmptyInbox(FakeService &service)
{
    service.script("GET", u"/api/v1/me"_s, FakeService::json(200, {{u"data"_s, QJsonObject{{u"account"_s, u"1234567890"_s}, {u"display_name"_s, u"小鸣"_s}}}}));
    service.script(
        "GET", u"/api/v1/messages"_s,
        FakeService::json(200,
                          {{u"data"_s, QJsonArray()}, {u"meta"_s, QJsonObject{{u"page"_s, 1}, {u"total"_s, 0}, {u"all_total"_s, 0}, {u"unread_total"_s, 0}}}}));
    service.script("GET", u"/api/v1/messages/stream"_s, FakeService::stream());
}

// A keyring holding a signed-in session.
std::unique_ptr<MemoryCredentialStore> signedInStore()
{
    auto store = std::make_unique<MemoryCredentialStore>();
    store->entries = {{u"access_token"_s, u"A1"_s}, {u"refresh_token"_s, u"R1"_s}};
    return store;
}

QQuickWindow *mainWindow(ClientStartup &client)
{
    return qobject_cast<QQuickWindow *>(client.engine().rootObjects().constFirst());
}
}

// Start-up's fixed order around desktop notifications, and the services it
// hands the screens.
class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { configureApplication(); }

    // The first screen waits for the session only: a notification service
    // that has not answered yet holds nothing up, and is enabled once it does.
    void theFirstScreenDoesNotWaitForTheNotificationService()
    {
        FakeService service;
        FakeLinkReceiver links;
        PlatformServices platform = fakePlatform(links);
        auto notifications = std::make_unique<FakeDesktopNotifications>();
        FakeDesktopNotifications *system = notifications.get();
        system->registrationHeld = true;
        platform.notifications = std::move(notifications);
        ClientStartup client(std::move(platform), service.baseUrl());
        QVERIFY(client.showWindow());
        awaitTask(client.run(std::nullopt));
        QVERIFY(client.appState());
        QCOMPARE(client.appState()->screen(), TovanaAppState::Screen::SignIn);
        QCOMPARE(system->registrations, 1);
        const NotificationService *notificationService = client.appState()->services()->notifications;
        QVERIFY(!notificationService->isEnabled());

        system->answerRegistration();
        QTRY_VERIFY(notificationService->isEnabled());
    }

    void notificationsRegisterBetweenTheWindowAndTheSession()
    {
        FakeService service;
        FakeLinkReceiver links;
        auto store = std::make_unique<MemoryCredentialStore>();
        MemoryCredentialStore *storeSeen = store.get();
        auto notifications = std::make_unique<ObservingNotifications>();
        ObservingNotifications *system = notifications.get();
        auto clipboard = std::make_unique<FakeClipboard>();
        Clipboard *clipboardSeen = clipboard.get();
        auto launcher = std::make_unique<FakeUrlLauncher>();
        UrlLauncher *launcherSeen = launcher.get();
        auto resume = std::make_unique<FakeSystemResume>();
        SystemResume *resumeSeen = resume.get();
        auto reachability = std::make_unique<FakeNetworkReachability>();
        NetworkReachability *reachabilitySeen = reachability.get();
        PlatformServices platform = fakePlatform(links, std::move(store));
        platform.urlLauncher = std::move(launcher);
        platform.notifications = std::move(notifications);
        platform.clipboard = std::move(clipboard);
        platform.systemResume = std::move(resume);
        platform.networkReachability = std::move(reachability);
        ClientStartup client(std::move(platform), service.baseUrl());
        QVERIFY(client.showWindow());
        auto *window = qobject_cast<QQuickWindow *>(client.engine().rootObjects().constFirst());
        QStringList seenAtRegistration;
        system->onRegister = [&] {
            seenAtRegistration
                = {window->isVisible() ? u"window shown"_s : u"window hidden"_s, storeSeen->log.isEmpty() ? u"session not loaded"_s : u"session loaded"_s,
                   client.appState() ? u"screens made"_s : u"no screens"_s};
        };

        awaitTask(client.run(std::nullopt));
        QCOMPARE(seenAtRegistration, (QStringList{u"window shown"_s, u"session not loaded"_s, u"no screens"_s}));
        QVERIFY(!storeSeen->log.isEmpty());
        TovanaAppState *state = client.appState();
        const AppServices *services = state->services();
        QVERIFY(services->notifications);
        QVERIFY(services->notifications->isEnabled());
        // The screens reach the platform through the one services object.
        QCOMPARE(services->clipboard, clipboardSeen);
        QCOMPARE(services->urlLauncher, launcherSeen);
        QCOMPARE(services->systemResume, resumeSeen);
        QCOMPARE(services->networkReachability, reachabilitySeen);

        // A click on a notification brings the window back from the tray.
        client.desktopWindow()->hide();
        QVERIFY(!window->isVisible());
        system->click();
        QTRY_VERIFY(window->isVisible());
    }

    void showsTheScreenOfTheStoredSession_data()
    {
        QTest::addColumn<StoredEntries>("stored");
        QTest::addColumn<bool>("signedIn");
        QTest::addRow("signed out") << StoredEntries{} << false;
        QTest::addRow("signed in") << StoredEntries{{u"access_token"_s, u"A1"_s}, {u"refresh_token"_s, u"R1"_s}} << true;
    }

    // Screens are loaded by file once the session is known: the one it calls
    // for, and only that one.
    void showsTheScreenOfTheStoredSession()
    {
        QFETCH(const StoredEntries, stored);
        QFETCH(const bool, signedIn);
        FakeService service;
        FakeLinkReceiver links;
        auto store = std::make_unique<MemoryCredentialStore>();
        store->entries = stored;
        ClientStartup client(fakePlatform(links, std::move(store)), service.baseUrl());
        QVERIFY(client.showWindow());
        QQuickWindow *window = mainWindow(client);
        QVERIFY(!window->findChild<QObject *>(u"homePage"_s));
        QVERIFY(!window->findChild<AuthPageState *>());

        awaitTask(client.run(std::nullopt));
        QTRY_VERIFY(window->findChild<QObject *>(u"homePage"_s) || window->findChild<AuthPageState *>());
        QCOMPARE(window->findChild<QObject *>(u"homePage"_s) != nullptr, signedIn);
        QCOMPARE(window->findChild<AuthPageState *>() != nullptr, !signedIn);
    }

    // The notice bar is a popup made with the first notice, not with the
    // window; it then shows that notice and each later one.
    void noticeBarIsMadeWithTheFirstNotice()
    {
        FakeService service;
        FakeLinkReceiver links;
        ClientStartup client(fakePlatform(links), service.baseUrl());
        QVERIFY(client.showWindow());
        QQuickWindow *window = mainWindow(client);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->findChild<QObject *>(u"noticeHost"_s));

        auto *notice = client.engine().singletonInstance<TransientNotice *>(qmlTypeId("Tovana", 1, 0, "TransientNotice"));
        QVERIFY(notice);
        notice->show(u"已复制"_s);
        QTRY_VERIFY(window->findChild<QObject *>(u"noticeHost"_s));
        QObject *host = window->findChild<QObject *>(u"noticeHost"_s);
        QTRY_VERIFY(host->property("opened").toBool());
        QVERIFY(host->property("visible").toBool());

        notice->show(u"第二条"_s, true);
        QCOMPARE(window->findChildren<QObject *>(u"noticeHost"_s).size(), 1);
        QVERIFY(host->property("visible").toBool());
    }

    // The tray and the network's state are nothing the first screen shows:
    // they come once that screen is drawn, not with the window.
    void trayAndNetworkFollowTheFirstScreen()
    {
        FakeService service;
        FakeLinkReceiver links;
        PlatformServices platform = fakePlatform(links);
        auto *network = static_cast<FakeNetworkReachability *>(platform.networkReachability.get());
        ClientStartup client(std::move(platform), service.baseUrl());
        QVERIFY(client.showWindow());
        QSignalSpy swapped(mainWindow(client), &QQuickWindow::frameSwapped);
        QVERIFY(swapped.wait());
        QCoreApplication::processEvents();
        QVERIFY(!client.shell());
        QVERIFY(!network->watching);

        awaitTask(client.run(std::nullopt));
        QVERIFY(!client.shell());
        QVERIFY(!network->watching);
        swapped.clear();
        QTRY_VERIFY(client.shell());
        QVERIFY(!swapped.isEmpty());
        QVERIFY(network->watching);
    }

    // The message center is wired to the network's state before it is
    // watched; a return reported after the first screen still reconnects.
    void networkWatchedLaterStillReconnects()
    {
        FakeService service;
        serveEmptyInbox(service);
        FakeLinkReceiver links;
        PlatformServices platform = fakePlatform(links, signedInStore());
        auto *network = static_cast<FakeNetworkReachability *>(platform.networkReachability.get());
        ClientStartup client(std::move(platform), service.baseUrl());
        QVERIFY(client.showWindow());
        awaitTask(client.run(std::nullopt));
        QTRY_VERIFY(network->watching);
        QTRY_COMPARE(service.requestsTo(u"/api/v1/messages/stream"_s).size(), 1);

        network->comeBack();
        QTRY_COMPARE(service.requestsTo(u"/api/v1/messages/stream"_s).size(), 2);
    }

    // Closing before the tray exists is not ignored: the tray comes at once
    // and handles the close as it handles any later one (here, with no tray
    // and nothing to minimise into, by ending the client).
    void closeBeforeTheTrayIsHandledByIt()
    {
        FakeService service;
        FakeLinkReceiver links;
        PlatformServices platform = fakePlatform(links);
        static_cast<FakeTrayIcon *>(platform.trayIcon.get())->available = false;
        ClientStartup client(std::move(platform), service.baseUrl());
        QVERIFY(client.showWindow());
        QQuickWindow *window = mainWindow(client);
        QVERIFY(!client.shell());
        QCloseEvent close;
        QCoreApplication::sendEvent(window, &close);
        QVERIFY(client.shell());
        QVERIFY(client.shell()->isExiting());
        QVERIFY(!window->isVisible());
    }

    // Started with the session: the tray at once and no window; the tray
    // icon brings the window. Without a tray the window shows after all.
    void backgroundStartStaysInTheTray_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("windowShown");
        QTest::addRow("with a tray") << true << false;
        QTest::addRow("without a tray") << false << true;
    }

    void backgroundStartStaysInTheTray()
    {
        QFETCH(bool, trayAvailable);
        QFETCH(bool, windowShown);

        FakeService service;
        serveEmptyInbox(service);
        FakeLinkReceiver links;
        PlatformServices platform = fakePlatform(links, signedInStore());
        auto *tray = static_cast<FakeTrayIcon *>(platform.trayIcon.get());
        tray->available = trayAvailable;
        auto *network = static_cast<FakeNetworkReachability *>(platform.networkReachability.get());
        auto *notifications = static_cast<FakeDesktopNotifications *>(platform.notifications.get());
        ClientStartup client(std::move(platform), service.baseUrl());
        QVERIFY(client.showWindow(ClientStartup::StartMode::Background));
        QVERIFY(client.shell());
        QVERIFY(network->watching);
        QCOMPARE(tray->icon.isEmpty(), false);
        awaitTask(client.run(std::nullopt));

        // Signed in behind the scenes: the stream is open and a new message is raised.
        QTRY_COMPARE(service.requestsTo(u"/api/v1/messages/stream"_s).size(), 1);
        QTest::qWait(100);
        service.pushToStreams(QByteArrayLiteral("event: message.created\ndata: {\"id\": \"m-1\", \"title\": \"降温\"}\n\n"));
        QTRY_COMPARE(notifications->shown.size(), 1);
        QCOMPARE(notifications->shown.at(0).payload, u"m-1"_s);
        QCOMPARE(mainWindow(client)->isVisible(), windowShown);
        if (trayAvailable) {
            tray->press(Qt::LeftButton);
            QTRY_VERIFY(mainWindow(client)->isVisible());
        }
    }

    // The first close into the tray says where the window went, once per
    // person: not at the next close, nor in the next run.
    void theFirstCloseIntoTheTraySaysSoOnce()
    {
        FakeService service;
        FakeLinkReceiver links;
        // What the preferences hold from one run to the next.
        QMap<QString, QString> remembered;
        QList<DesktopNotification> told;
        for (int run = 0; run < 2; ++run) {
            PlatformServices platform = fakePlatform(links);
            auto preferences = std::make_unique<MemoryPreferencesStore>();
            preferences->entries = remembered;
            MemoryPreferencesStore *store = preferences.get();
            platform.preferences = std::move(preferences);
            auto *notifications = static_cast<FakeDesktopNotifications *>(platform.notifications.get());
            ClientStartup client(std::move(platform), service.baseUrl());
            QVERIFY(client.showWindow());
            awaitTask(client.run(std::nullopt));
            QTRY_VERIFY(client.shell());
            for (int close = 0; close < 2; ++close) {
                QCloseEvent event;
                QCoreApplication::sendEvent(mainWindow(client), &event);
                QVERIFY(!mainWindow(client)->isVisible());
                client.desktopWindow()->show(QString());
            }
            QTest::qWait(100);
            told += notifications->shown;
            remembered = store->entries;
        }
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).title, u"鸣啾啾 仍在运行，可从通知区域打开"_s);
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
