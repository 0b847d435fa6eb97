/*
 * Runs the message center with a desktop notifier that talks to a test server over a private bus,
 * so what is checked is the popups the server received and the close calls that came back. init()
 * builds this chain anew for each test, so popup numbers start at 1 again and no popup carries
 * over. The tests then read or delete messages through the client or a second device and compare
 * the list of closed numbers, which grows in the order of the closings.
 */
#include "livemessagecenter.h"
#include "platform/linux/freedesktopnotifications.h"
#include "privatebus.h"
#include "testnotificationserver.h"

using namespace Qt::StringLiterals;

// The popups of the message center on a notification server of the test's
// own, against the real service: each goes once its message is read or
// deleted, here or on another device, and a catch-up's summary once every
// message it counted is read.
class PopupWithdrawalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The bus comes first because both the server and the client side connect through it. The
    // notification service is handed to the client before a test calls start(), so popups go to
    // this server from the first one on.
    void init()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->error()));
        m_server = std::make_unique<TestNotificationServer>(m_bus->connect(u"server"_s));
        QVERIFY(m_server->isServing());
        m_desktop = std::make_unique<FreedesktopNotifications>(m_bus->connect(u"client"_s));
        m_notifications = std::make_unique<NotificationService>(m_desktop.get(), [](const QString &) {});
        m_world = std::make_unique<LiveInboxWorld>();
        m_world->client.raisedThrough = m_notifications.get();
        QVERIFY(m_world->start());
    }

    // Takes things down in the reverse order of init(): the world, the notification service and
    // the desktop each hold a plain pointer or a connection to what was built before them.
    void cleanup()
    {
        m_world.reset();
        m_notifications.reset();
        m_desktop.reset();
        m_server.reset();
        m_bus.reset();
    }

    void readOrDeletedAnywhereClosesItsPopup()
    {
        LiveMessageCenter &client = m_world->client;
        DemoDevice &elsewhere = m_world->truth.reader;
        QVERIFY(client.start());
        const QString readHere = m_world->sender->send(u"在这里读"_s);
        const QString readElsewhere = m_world->sender->send(u"在别处读"_s);
        const QString deletedElsewhere = m_world->sender->send(u"在别处删"_s);
        QVERIFY(!m_world->sender->send(u"没人读"_s).isEmpty());
        // The server numbers the popups 1 to 4 in the order they came.
        QTRY_COMPARE(m_server->received.size(), 4);
        // Takes everything after the first separator, so only the message's own title is compared.
        QCOMPARE(m_server->received.at(0).summary.section(u" · "_s, 1), u"在这里读"_s);

        const auto row = std::ranges::find(client.inbox().list().messages(), readHere, &Message::id);
        QVERIFY(row != client.inbox().list().messages().end());
        awaitTask(client.state->openMessage(*row));
        QTRY_COMPARE(m_server->closedByClient, QList<uint>{1});

        awaitTask(elsewhere.api->markRead(readElsewhere));
        QTRY_COMPARE(m_server->closedByClient, (QList<uint>{1, 2}));
        awaitTask(elsewhere.api->deleteMessage(deletedElsewhere));
        QTRY_COMPARE(m_server->closedByClient, (QList<uint>{1, 2, 3}));

        // The stream's event of the read here closes nothing more, and the unread one stays.
        QTest::qWait(300);
        // The whole list is compared, so a second closing of popup 1 would show as an extra entry.
        QCOMPARE(m_server->closedByClient, (QList<uint>{1, 2, 3}));
    }

    void summaryGoesOnceEveryMessageItCountedIsReadOrGone()
    {
        LiveMessageCenter &client = m_world->client;
        DemoDevice &elsewhere = m_world->truth.reader;
        QVERIFY(client.start());
        // This first run settles what was already there, so the summary counts just the five sent
        // while the client is stopped.
        client.stop();
        QStringList missed;
        for (int n = 1; n <= 5; ++n) {
            missed.append(m_world->sender->send(u"离线时第 %1 条"_s.arg(n)));
        }
        QVERIFY(client.start());
        QTRY_COMPARE(m_server->received.size(), 1);
        QCOMPARE(m_server->received.first().summary, u"5 条新消息"_s);

        for (const QString &id : missed.first(4)) {
            awaitTask(elsewhere.api->markRead(id));
        }
        // Waits until the client has taken in the four reads; otherwise the empty list below would
        // only show that they had not arrived yet.
        QTRY_COMPARE(client.inbox().unreadTotal(), m_world->truth.firstPage(client.inbox()).unreadTotal);
        QTest::qWait(300);
        QVERIFY(m_server->closedByClient.isEmpty());

        // The last message is deleted rather than read, so both ways of settling a counted message
        // are mixed in one summary.
        awaitTask(elsewhere.api->deleteMessage(missed.last()));
        QTRY_COMPARE(m_server->closedByClient, QList<uint>{1});
    }

private:
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<TestNotificationServer> m_server;
    std::unique_ptr<FreedesktopNotifications> m_desktop;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<LiveInboxWorld> m_world;
};

QTEST_GUILESS_MAIN(PopupWithdrawalTest)
#include "tst_popupwithdrawal.moc"
