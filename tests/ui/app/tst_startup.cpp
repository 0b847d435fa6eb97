#include "app/startup.h"
#include "app/tovanaappstate.h"
#include "awaittask.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "notifications/notificationservice.h"
#include "shell/desktopshellstate.h"
#include "shell/desktopwindow.h"
#include "sign_in/authpagestate.h"

#include <QCloseEvent>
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
    void click() { Q_EMIT activated(u"m-1"_s); }

    std::function<void()> onRegister;
};

using StoredEntries = QMap<QString, QString>;

PlatformServices fakePlatform(FakeLinkReceiver &links, std::unique_ptr<MemoryCredentialStore> store = std::make_unique<MemoryCredentialStore>())
{
    return {std::move(store),
            std::make_unique<MemoryPreferencesStore>(),
            std::make_unique<FakeClock>(),
            std::make_unique<FakeUrlLauncher>(),
            std::make_unique<FakeApplicationLifecycle>(),
            &links,
            std::make_unique<FakeDesktopNotifications>(),
            std::make_unique<FakeClipboard>(),
            std::make_unique<FakeSystemResume>(),
            std::make_unique<FakeNetworkReachability>()};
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
        ClientStartup client({std::move(store), std::make_unique<MemoryPreferencesStore>(), std::make_unique<FakeClock>(), std::move(launcher),
                              std::make_unique<FakeApplicationLifecycle>(), &links, std::move(notifications), std::move(clipboard), std::move(resume),
                              std::move(reachability)},
                             service.baseUrl());
        QVERIFY(client.showWindow());
        auto *window = qobject_cast<QQuickWindow *>(client.engine().rootObjects().constFirst());
        QStringList seenAtRegistration;
        system->onRegister = [&] {
            seenAtRegistration = {window->isVisible() ? u"window shown"_s : u"window hidden"_s,
                                  storeSeen->log.isEmpty() ? u"session not loaded"_s : u"session loaded"_s,
                                  client.appState() ? u"screens made"_s : u"no screens"_s};
        };

        awaitTask(client.run(std::nullopt));
        QCOMPARE(seenAtRegistration, (QStringList{u"window shown"_s, u"session not loaded"_s, u"no screens"_s}));
        QVERIFY(!storeSeen->log.isEmpty());
        TovanaAppState *state = client.appState();
        QVERIFY(state->notifications());
        QVERIFY(state->notifications()->isEnabled());
        // The screens reach the platform through the root state.
        QCOMPARE(state->clipboard(), clipboardSeen);
        QCOMPARE(state->urlLauncher(), launcherSeen);
        QCOMPARE(state->systemResume(), resumeSeen);
        QCOMPARE(state->networkReachability(), reachabilitySeen);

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

    // The tray is nothing the first screen shows: it is made once that
    // screen is drawn, not with the window.
    void trayFollowsTheFirstScreen()
    {
        FakeService service;
        FakeLinkReceiver links;
        ClientStartup client(fakePlatform(links), service.baseUrl());
        QVERIFY(client.showWindow());
        QSignalSpy swapped(mainWindow(client), &QQuickWindow::frameSwapped);
        QVERIFY(swapped.wait());
        QCoreApplication::processEvents();
        QVERIFY(!client.shell());

        awaitTask(client.run(std::nullopt));
        QVERIFY(!client.shell());
        swapped.clear();
        QTRY_VERIFY(client.shell());
        QVERIFY(!swapped.isEmpty());
    }

    // Closing before the tray exists is not ignored: the tray comes at once
    // and handles the close as it handles any later one (here, with no tray
    // and nothing to minimise into, by ending the client).
    void closeBeforeTheTrayIsHandledByIt()
    {
        FakeService service;
        FakeLinkReceiver links;
        ClientStartup client(fakePlatform(links), service.baseUrl());
        QVERIFY(client.showWindow());
        QQuickWindow *window = mainWindow(client);
        QVERIFY(!client.shell());
        QCloseEvent close;
        QCoreApplication::sendEvent(window, &close);
        QVERIFY(client.shell());
        QVERIFY(client.shell()->isExiting());
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
