/*
 * Checks which D-Bus calls FreedesktopNotifications sends and which server signals it heeds. One
 * bus serves the whole run, while each test starts with a fresh server and client on connections
 * of their own, the server first so that registration finds the service. A test then registers the
 * client, calls show() or withdraw() and compares the server's logs, received and closedByClient.
 * In the other direction the server emits signals, and the test watches the client's activated
 * signal or the tokens that reach a fake window host. The tests count on a new server numbering
 * its popups 1, 2 and so on.
 */
#include "awaittask.h"
#include "fakeplatform.h"
#include "notifications/notificationservice.h"
#include "platform/activationtoken.h"
#include "platform/linux/freedesktopnotifications.h"
#include "privatebus.h"
#include "shell/desktopwindow.h"
#include "testnotificationserver.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// The client against a notification server of the test's own on a private bus.
class TestFreedesktopNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void notifyCarriesTheClientsFields();
    void samePayloadReplacesItsPopup();
    void samePayloadWhileTheFirstCallIsOnItsWay();
    void closedPopupIsForgotten();
    void withdrawClosesThatPopupOnly();
    void withdrawWhileNotifyIsOnItsWay();
    void bodyIsShownAsTheTextItIs_data();
    void bodyIsShownAsTheTextItIs();
    void onlyTheDefaultActionOfOurPopupsActivates_data();
    void onlyTheDefaultActionOfOurPopupsActivates();
    void clickBringsTheWindowForwardWithItsToken_data();
    void clickBringsTheWindowForwardWithItsToken();
    void refusedNotifyThrowsAndLeavesNoTrace();
    void registrationFailsQuicklyWithoutService_data();
    void registrationFailsQuicklyWithoutService();
    void showAfterFailedRegistrationCallsNothing();
    void aServiceStartingLaterIsAnnounced();

private:
    QDBusConnection connection(const QString &role);
    void registerClient();
    DesktopNotification notification(const QString &payload, const QString &body = u"正文"_s) const;

    std::unique_ptr<PrivateBus> m_bus;
    int m_connections = 0;
    std::unique_ptr<TestNotificationServer> m_server;
    std::unique_ptr<FreedesktopNotifications> m_client;
};

QDBusConnection TestFreedesktopNotifications::connection(const QString &role)
{
    // The counter keeps names distinct across tests, for example server-1 and client-2, then
    // server-3. Qt hands back the existing connection when a name is opened again, and these tests
    // need separate bus clients.
    return m_bus->connect(u"%1-%2"_s.arg(role).arg(++m_connections));
}

void TestFreedesktopNotifications::registerClient()
{
    // QVERIFY leaves only this helper on failure; the calling test is marked failed but runs on.
    QVERIFY(awaitTask(m_client->registerApplication()));
}

DesktopNotification TestFreedesktopNotifications::notification(const QString &payload, const QString &body) const
{
    // The number is the same for all, so only the payload can tell the notifications of a test
    // apart.
    return {.number = 7, .title = u"天气 · 降温提醒"_s, .body = body, .payload = payload};
}

void TestFreedesktopNotifications::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    // A failure here makes Qt Test skip the test functions, so the cause the bus gave is printed.
    QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->error()));
}

void TestFreedesktopNotifications::init()
{
    m_server = std::make_unique<TestNotificationServer>(connection(u"server"_s));
    QVERIFY(m_server->isServing());
    m_client = std::make_unique<FreedesktopNotifications>(connection(u"client"_s));
}

void TestFreedesktopNotifications::cleanup()
{
    m_client.reset();
    m_server.reset();
}

void TestFreedesktopNotifications::notifyCarriesTheClientsFields()
{
    registerClient();
    awaitTask(m_client->show(notification(u"m-1"_s)));

    QCOMPARE(m_server->received.size(), 1);
    const ReceivedNotification &sent = m_server->received.first();
    QCOMPARE(sent.appName, u"鸣啾啾"_s);
    // Zero asks for a new popup, any other value replaces the one with that id.
    QCOMPARE(sent.replacesId, 0u);
    QCOMPARE(sent.appIcon, u"tovana"_s);
    QCOMPARE(sent.summary, u"天气 · 降温提醒"_s);
    QCOMPARE(sent.body, u"正文"_s);
    // Keys and labels alternate; the key default is the one a server invokes for a click on the
    // popup itself.
    QCOMPARE(sent.actions, (QStringList{u"default"_s, u"打开鸣啾啾"_s}));
    QCOMPARE(sent.hints.value(u"desktop-entry"_s).toString(), u"com.mingjiujiu.Tovana"_s);
    QCOMPARE(sent.expireTimeout, -1);
}

void TestFreedesktopNotifications::samePayloadReplacesItsPopup()
{
    registerClient();
    awaitTask(m_client->show(notification(u"m-1"_s)));
    // A popup in between, so that replacing the latest popup instead of the one for m-1 would be
    // noticed.
    awaitTask(m_client->show(notification(u"m-2"_s)));
    awaitTask(m_client->show(notification(u"m-1"_s, u"新的正文"_s)));

    QCOMPARE(m_server->received.size(), 3);
    QCOMPARE(m_server->received.at(1).replacesId, 0u);
    QCOMPARE(m_server->received.at(2).replacesId, 1u);
    QCOMPARE(m_server->received.at(2).body, u"新的正文"_s);
}

void TestFreedesktopNotifications::samePayloadWhileTheFirstCallIsOnItsWay()
{
    registerClient();
    // Both calls are under way before the server has given the first popup its id. The second has
    // to wait for that id, or it would go out with replacesId 0 and open a second popup.
    QCoro::Task<> first = m_client->show(notification(u"m-1"_s, u"第一"_s));
    QCoro::Task<> second = m_client->show(notification(u"m-1"_s, u"第二"_s));
    awaitTask(std::move(second));
    awaitTask(std::move(first));

    QCOMPARE(m_server->received.size(), 2);
    QCOMPARE(m_server->received.at(1).replacesId, 1u);
    QCOMPARE(m_server->received.at(1).body, u"第二"_s);
}

void TestFreedesktopNotifications::closedPopupIsForgotten()
{
    registerClient();
    QSignalSpy activated(m_client.get(), &DesktopNotifications::activated);
    awaitTask(m_client->show(notification(u"m-1"_s)));
    awaitTask(m_client->show(notification(u"m-2"_s)));

    m_server->dismiss(1);
    // Signals of one sender arrive in order: once this click is through, so is the closing.
    m_server->click(2);
    QVERIFY(activated.wait(5000));
    awaitTask(m_client->show(notification(u"m-1"_s)));

    QCOMPARE(m_server->received.size(), 3);
    // Popup 1 was closed, so its id must not be reused; remembering it would give replacesId 1
    // here.
    QCOMPARE(m_server->received.at(2).replacesId, 0u);
}

void TestFreedesktopNotifications::withdrawClosesThatPopupOnly()
{
    registerClient();
    awaitTask(m_client->show(notification(u"m-1"_s)));
    awaitTask(m_client->show(notification(u"m-2"_s)));

    // The number 7 is shared with m-2, whose popup must stay open: the payload decides.
    awaitTask(m_client->withdraw(7, u"m-1"_s));
    QCOMPARE(m_server->closedByClient, QList<uint>{1});
    // Neither one never shown nor one already taken back is closed again.
    awaitTask(m_client->withdraw(7, u"m-3"_s));
    awaitTask(m_client->withdraw(7, u"m-1"_s));
    QCOMPARE(m_server->closedByClient, QList<uint>{1});

    // A later notification of that message opens a popup of its own.
    awaitTask(m_client->show(notification(u"m-1"_s)));
    QCOMPARE(m_server->received.size(), 3);
    QCOMPARE(m_server->received.at(2).replacesId, 0u);
}

void TestFreedesktopNotifications::withdrawWhileNotifyIsOnItsWay()
{
    registerClient();
    // Taken back before its id came: closed as soon as it does.
    QCoro::Task<> shown = m_client->show(notification(u"m-1"_s));
    QCoro::Task<> withdrawn = m_client->withdraw(7, u"m-1"_s);
    awaitTask(std::move(withdrawn));
    awaitTask(std::move(shown));
    QTRY_COMPARE(m_server->closedByClient, QList<uint>{1});

    // Shown again after that: the newest word stands and the popup stays.
    QCoro::Task<> first = m_client->show(notification(u"m-2"_s, u"第一"_s));
    // Still no id for this popup: the withdrawal can only be noted, and the show that follows has
    // to cancel it.
    QCoro::Task<> taken = m_client->withdraw(7, u"m-2"_s);
    QCoro::Task<> again = m_client->show(notification(u"m-2"_s, u"第二"_s));
    awaitTask(std::move(taken));
    awaitTask(std::move(again));
    awaitTask(std::move(first));
    QCOMPARE(m_server->received.size(), 3);
    QCOMPARE(m_server->received.at(2).body, u"第二"_s);
    // Popup 1 was m-1 and popup 2 the first m-2, so the last call replaces 2, and the closed list
    // keeps its single entry.
    QCOMPARE(m_server->received.at(2).replacesId, 2u);
    QCOMPARE(m_server->closedByClient, QList<uint>{1});
}

void TestFreedesktopNotifications::bodyIsShownAsTheTextItIs_data()
{
    QTest::addColumn<bool>("bodyMarkup");
    QTest::addColumn<QString>("sentBody");

    // A server that reads markup would take the tags for formatting, so angle brackets, ampersand
    // and quotes go out as entities. A plain-text server would show those entities literally and
    // gets the raw text.
    QTest::addRow("server reads markup") << true << u"&lt;b&gt;&amp; &quot;x&quot;"_s;
    QTest::addRow("server shows plain text") << false << u"<b>& \"x\""_s;
}

void TestFreedesktopNotifications::bodyIsShownAsTheTextItIs()
{
    QFETCH(bool, bodyMarkup);
    QFETCH(QString, sentBody);
    if (bodyMarkup) {
        m_server->capabilities.append(u"body-markup"_s);
    }
    registerClient();
    DesktopNotification shown = notification(u"m-1"_s, u"<b>& \"x\""_s);
    shown.title = u"<i>来源</i> · a&b"_s;
    awaitTask(m_client->show(shown));

    QCOMPARE(m_server->received.size(), 1);
    QCOMPARE(m_server->received.first().body, sentBody);
    // Holds in both rows: the title is not escaped, whatever the server can read.
    QCOMPARE(m_server->received.first().summary, shown.title);
}

enum class Click { OurPopup, ForeignId, OtherAction, NotFromTheService };

void TestFreedesktopNotifications::onlyTheDefaultActionOfOurPopupsActivates_data()
{
    QTest::addColumn<Click>("click");
    // Ends with m-2 in all rows, from the click that closes the test; what stands before it is the
    // effect of the click under test.
    QTest::addColumn<QStringList>("activated");

    QTest::addRow("default action of our popup") << Click::OurPopup << QStringList{u"m-1"_s, u"m-2"_s};
    QTest::addRow("popup of another application") << Click::ForeignId << QStringList{u"m-2"_s};
    QTest::addRow("another action") << Click::OtherAction << QStringList{u"m-2"_s};
    QTest::addRow("signal from a bus client that is not the server") << Click::NotFromTheService << QStringList{u"m-2"_s};
}

void TestFreedesktopNotifications::onlyTheDefaultActionOfOurPopupsActivates()
{
    QFETCH(Click, click);
    QFETCH(QStringList, activated);
    registerClient();
    awaitTask(m_client->show(notification(u"m-1"_s)));
    awaitTask(m_client->show(notification(u"m-2"_s)));
    QSignalSpy spy(m_client.get(), &DesktopNotifications::activated);

    switch (click) {
    case Click::OurPopup:
        m_server->click(1);
        break;
    case Click::ForeignId:
        m_server->click(99);
        break;
    case Click::OtherAction:
        // The popup is ours, but the action key is not default.
        Q_EMIT m_server->ActionInvoked(1, u"other"_s);
        break;
    case Click::NotFromTheService: {
        QDBusConnection intruder = connection(u"intruder"_s);
        // Path, interface, member and arguments match a real click on popup 1, so the sender is
        // the only thing the client can reject it by.
        QDBusMessage forged = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s, u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s);
        forged << 1u << u"default"_s;
        QVERIFY(intruder.send(forged));
        // A blocking call behind it: the bus has routed the signal before it answers.
        QVERIFY(intruder.interface()->isServiceRegistered(u"org.freedesktop.Notifications"_s).value());
        break;
    }
    }
    // The last click is always one of ours, so the spy knows when all have arrived.
    m_server->click(2);
    // An activation let through wrongly would arrive ahead of m-2, so it either breaks the size or
    // shows up in the payloads compared below.
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), activated.size(), 5000);
    QStringList payloads;
    for (const QList<QVariant> &arguments : std::as_const(spy)) {
        payloads.append(arguments.first().toString());
    }
    QCOMPARE(payloads, activated);
}

enum class TokenSent { None, AheadOfTheClick, AheadOfAnotherAction, ForAnotherPopup, ByAnotherBusClient };

void TestFreedesktopNotifications::clickBringsTheWindowForwardWithItsToken_data()
{
    QTest::addColumn<TokenSent>("sent");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("received"); // by the window host with the click on popup 1

    const QString token = u"2c8e5b7f-0d4a-4e61-b3a9-5f7c1d2e8a90"_s;
    QTest::addRow("no token") << TokenSent::None << QString() << QString();
    QTest::addRow("token ahead of the click") << TokenSent::AheadOfTheClick << token << token;
    // The tilde is the last printable ASCII character, so this row sits on the limit of both
    // length and character range.
    QTest::addRow("token at its cap") << TokenSent::AheadOfTheClick << QString(ActivationToken::maxLength, u'~') << QString(ActivationToken::maxLength, u'~');
    // One character too many drops the whole token; it is not cut to fit.
    QTest::addRow("token over its cap") << TokenSent::AheadOfTheClick << QString(ActivationToken::maxLength + 1, u't') << QString();
    QTest::addRow("control character in the token") << TokenSent::AheadOfTheClick << u"tok\nen"_s << QString();
    QTest::addRow("token beyond ASCII") << TokenSent::AheadOfTheClick << u"令牌"_s << QString();
    // The other action consumes the token, so the click after it must not get it.
    QTest::addRow("token used up by another action") << TokenSent::AheadOfAnotherAction << token << QString();
    QTest::addRow("token of another popup") << TokenSent::ForAnotherPopup << token << QString();
    QTest::addRow("token from a bus client that is not the server") << TokenSent::ByAnotherBusClient << token << QString();
}

// From the server's signals to the window: the click on a popup brings the
// window forward with the token the server sent ahead of that click, and
// with no other.
void TestFreedesktopNotifications::clickBringsTheWindowForwardWithItsToken()
{
    QFETCH(TokenSent, sent);
    QFETCH(QString, token);
    QFETCH(QString, received);
    FakeWindowHost host;
    DesktopWindow window(&host);
    // Closes the chain: the popup click makes the client emit activated, the service runs this
    // callback and the window passes the token to its host. Host and window are declared before
    // the service, so they outlive the reference captured here.
    NotificationService service(m_client.get(), [&window](const QString &activationToken) { window.show(activationToken); });
    awaitTask(service.initialize());
    QVERIFY(service.isEnabled());
    awaitTask(service.showMessage(Message(QJsonObject{{u"id"_s, u"m-1"_s}})));
    awaitTask(service.showMessage(Message(QJsonObject{{u"id"_s, u"m-2"_s}})));

    switch (sent) {
    case TokenSent::None:
        break;
    case TokenSent::AheadOfTheClick:
        // The token is a signal of its own that names the popup, and the click follows as a second
        // signal; the client has to hold the token in between.
        Q_EMIT m_server->ActivationToken(1, token);
        break;
    case TokenSent::AheadOfAnotherAction:
        Q_EMIT m_server->ActivationToken(1, token);
        Q_EMIT m_server->ActionInvoked(1, u"other"_s);
        break;
    case TokenSent::ForAnotherPopup:
        Q_EMIT m_server->ActivationToken(2, token);
        break;
    case TokenSent::ByAnotherBusClient: {
        QDBusConnection intruder = connection(u"intruder"_s);
        QDBusMessage forged = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s, u"org.freedesktop.Notifications"_s, u"ActivationToken"_s);
        forged << 1u << token;
        QVERIFY(intruder.send(forged));
        // A blocking call behind it: the bus has routed the signal before it answers.
        QVERIFY(intruder.interface()->isServiceRegistered(u"org.freedesktop.Notifications"_s).value());
        break;
    }
    }
    m_server->click(1);
    QTRY_COMPARE_WITH_TIMEOUT(host.activationTokens.size(), 1, 5000);
    // A rejected token still lets the click through: the window comes forward with an empty one.
    QCOMPARE(host.activationTokens.first(), received);
}

void TestFreedesktopNotifications::refusedNotifyThrowsAndLeavesNoTrace()
{
    registerClient();
    m_server->failsNotify = true;
    // Has to be announced before the call; Qt Test also fails the test if the warning does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Notify failed: .*refused"_s));
    QVERIFY_THROWS_EXCEPTION(DesktopNotificationError, awaitTask(m_client->show(notification(u"m-1"_s))));

    m_server->failsNotify = false;
    awaitTask(m_client->show(notification(u"m-1"_s)));
    QCOMPARE(m_server->received.size(), 1);
    // Zero shows that the refused call left no popup id behind for m-1 to replace.
    QCOMPARE(m_server->received.first().replacesId, 0u);
}

void TestFreedesktopNotifications::registrationFailsQuicklyWithoutService_data()
{
    QTest::addColumn<bool>("busThere");

    QTest::addRow("no service on the bus") << true;
    QTest::addRow("no bus at all") << false;
}

void TestFreedesktopNotifications::registrationFailsQuicklyWithoutService()
{
    QFETCH(bool, busThere);
    m_server.reset();
    // The address leads nowhere, so the connection is never established and calls on it fail at
    // once.
    const QDBusConnection bus = busThere ? connection(u"lonely"_s) : QDBusConnection::connectToBus(u"unix:path=/nonexistent/tovana-bus"_s, u"nobus"_s);
    FreedesktopNotifications client(bus);

    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!awaitTask(client.registerApplication()));
    // A missing service must be reported by an error, not by running into the call timeout.
    QCOMPARE_LT(elapsed.elapsed(), FreedesktopNotifications::callTimeoutMs);
}

void TestFreedesktopNotifications::showAfterFailedRegistrationCallsNothing()
{
    m_server.reset();
    QVERIFY(!awaitTask(m_client->registerApplication()));

    // A server that could answer is there now, so an empty log means the client did not call, not
    // that the call got lost.
    m_server = std::make_unique<TestNotificationServer>(connection(u"server"_s));
    QVERIFY(m_server->isServing());
    awaitTask(m_client->show(notification(u"m-1"_s)));
    QVERIFY(m_server->received.isEmpty());
}

// A session where the client starts before the notification daemon: the
// daemon taking its name is announced, and registering then succeeds.
void TestFreedesktopNotifications::aServiceStartingLaterIsAnnounced()
{
    m_server.reset();
    QVERIFY(!awaitTask(m_client->registerApplication()));
    QSignalSpy appeared(m_client.get(), &DesktopNotifications::serviceAppeared);

    m_server = std::make_unique<TestNotificationServer>(connection(u"server"_s));
    QVERIFY(m_server->isServing());
    QVERIFY(appeared.wait());
    registerClient();
    awaitTask(m_client->show(notification(u"m-1"_s)));
    QCOMPARE(m_server->received.size(), 1);

    // Once registered, a restart of the daemon needs nothing more.
    m_server.reset();
    m_server = std::make_unique<TestNotificationServer>(connection(u"server"_s));
    QVERIFY(m_server->isServing());
    // Proves an absence, so it runs the full 300 ms whenever the test passes.
    QVERIFY(!appeared.wait(300));
    QCOMPARE(appeared.size(), 1);
}

QTEST_GUILESS_MAIN(TestFreedesktopNotifications)
#include "tst_freedesktopnotifications.moc"
