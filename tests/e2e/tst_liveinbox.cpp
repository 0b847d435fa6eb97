#include "livemessagecenter.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace
{
// The new messages the desktop was told of: ids announced on their own, and
// the counts of the summaries.
struct Announcements {
    QStringList alone;
    QList<int> summaries;
};

Announcements announcementsOf(const FakeDesktopNotifications &desktop)
{
    Announcements seen;
    for (const DesktopNotification &notification : desktop.shown) {
        if (notification.payload.startsWith(u"tovana:summary:"_s)) {
            seen.summaries.append(notification.title.section(u' ', 0, 0).toInt());
        } else {
            seen.alone.append(notification.payload);
        }
    }
    return seen;
}

// A quiet point: the inbox agrees with the service, and still does a moment later.
bool agreesWithTheService(ServiceTruth &truth, const Inbox &inbox, QString *last)
{
    if (!QTest::qWaitFor([&] { return (*last = truth.differences(inbox)).isEmpty(); }, 8000)) {
        return false;
    }
    QTest::qWait(300);
    *last = truth.differences(inbox);
    return last->isEmpty();
}

void answerDeleteQuestions(HomePageState &state)
{
    QObject::connect(
        &state, &HomePageState::deleteConfirmationRequested, &state, [&state] { state.answerDeleteConfirmation(true); }, Qt::QueuedConnection);
}
}

// The message center against the real service: the list, the counters and
// the notifications after what a person meets — actions here and on another
// device, an outage with filters on, a reload that hangs, a restart — equal
// the service's at every quiet point, and every message is announced once.
class LiveInboxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aRestartAnnouncesWhatCameMeanwhile_data()
    {
        QTest::addColumn<int>("missed");
        QTest::addRow("a few: each on its own") << 3;
        QTest::addRow("more: one summary") << 5;
    }

    void aRestartAnnouncesWhatCameMeanwhile()
    {
        QFETCH(int, missed);
        LiveInboxWorld world;
        QVERIFY(world.start());
        LiveMessageCenter &client = world.client;
        ServiceTruth &truth = world.truth;
        DemoSender &sender = *world.sender;

        // The very first start announces nothing that was there before.
        QVERIFY(client.start());
        QString difference;
        QVERIFY2(agreesWithTheService(truth, client.inbox(), &difference), qPrintable(difference));
        QVERIFY(client.desktop.shown.isEmpty());
        client.stop();

        QStringList sent;
        for (int n = 1; n <= missed; ++n) {
            sent.append(sender.send(u"夜里第 %1 条"_s.arg(n)));
        }
        QVERIFY(client.start());
        QVERIFY2(agreesWithTheService(truth, client.inbox(), &difference), qPrintable(difference));
        QTRY_VERIFY(!client.desktop.shown.isEmpty());
        QTest::qWait(200);
        Announcements seen = announcementsOf(client.desktop);
        if (missed > ArrivalGate::summaryAbove) {
            QCOMPARE(seen.alone, QStringList());
            QCOMPARE(seen.summaries, QList<int>{missed});
        } else {
            QCOMPARE(seen.alone, sent);
            QCOMPARE(seen.summaries, QList<int>());
        }

        // Then live, one by one again; nothing from before comes twice.
        const QString live = sender.send(u"早上"_s);
        QTRY_COMPARE(announcementsOf(client.desktop).alone.count(live), 1);
        QTest::qWait(200);
        seen = announcementsOf(client.desktop);
        QCOMPARE(seen.alone.size() + std::accumulate(seen.summaries.cbegin(), seen.summaries.cend(), 0), missed + 1);
        QVERIFY2(agreesWithTheService(truth, client.inbox(), &difference), qPrintable(difference));
    }

    void actionsHereAndElsewhereCountOnce_data()
    {
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<QString>("level");
        QTest::addRow("no filter") << false << QString();
        QTest::addRow("unread only") << true << QString();
        QTest::addRow("a level") << false << u"error"_s;
    }

    void actionsHereAndElsewhereCountOnce()
    {
        QFETCH(bool, unreadOnly);
        QFETCH(QString, level);
        LiveInboxWorld world;
        QVERIFY(world.start());
        LiveMessageCenter &client = world.client;
        ServiceTruth &truth = world.truth;
        DemoSender &sender = *world.sender;
        QVERIFY(client.start());
        HomePageState &state = *client.state;
        answerDeleteQuestions(state);
        awaitTask(state.setUnreadFilter(unreadOnly));
        awaitTask(state.setLevelFilter(level));
        QString difference;
        QVERIFY2(agreesWithTheService(truth, client.inbox(), &difference), qPrintable(difference));

        // Here: a message opened (and so read), one deleted.
        const MessagePage everything = awaitTask(truth.reader.api->messages({}));
        const auto firstUnread = std::find_if(everything.items.cbegin(), everything.items.cend(), [](const Message &m) { return m.isUnread(); });
        QVERIFY(firstUnread != everything.items.cend());
        awaitTask(state.openMessage(*firstUnread));
        QVERIFY2(agreesWithTheService(truth, client.inbox(), &difference), qPrintable(u"after opening: "_s + difference));
        QVERIFY(awaitTask(state.deleteMessage(everything.items.at(1))));
        QVERIFY2(agreesWithTheService(truth, client.inbox(), &difference), qPrintable(u"after deleting: "_s + difference));

        // Elsewhere: one read, one deleted, of those loaded or not; two new.
        const MessagePage now = awaitTask(truth.reader.api->messages({.unreadOnly = true}));
        awaitTask(truth.reader.api->markRead(now.items.constLast().id()));
        awaitTask(truth.reader.api->deleteMessage(now.items.constFirst().id()));
        sender.send(u"磁盘告警"_s, u"error"_s);
        sender.send(u"日报"_s);
        QVERIFY2(agreesWithTheService(truth, client.inbox(), &difference), qPrintable(u"after another device: "_s + difference));
        QCOMPARE(announcementsOf(client.desktop).alone.size(), 2);
    }

    // The connection goes (a cut, then nothing gets through) while another
    // device reads, deletes and receives; with a level filter on. Back, the
    // inbox is the service's and what came is announced once.
    void anOutageWithActionsElsewhereCatchesUpExactly_data()
    {
        QTest::addColumn<bool>("reloadHangs");
        QTest::addRow("the network comes back") << false;
        QTest::addRow("the first reload hangs") << true;
    }

    void anOutageWithActionsElsewhereCatchesUpExactly()
    {
        QFETCH(bool, reloadHangs);
        LiveInboxWorld world;
        QVERIFY(world.start(LiveInboxWorld::Route::ThroughProxy));
        LiveMessageCenter &client = world.client;
        ServiceTruth &truth = world.truth;
        DemoSender &sender = *world.sender;
        ChaosProxy &proxy = *world.proxy;
        // Short limits, so that a hang is noticed within the test.
        client.device.api->setAnswerLimit(std::chrono::milliseconds(1500));
        client.device.api->setHeartbeatPeriod(std::chrono::milliseconds(500));
        QVERIFY(client.start());
        awaitTask(client.state->setLevelFilter(u"error"_s));
        // One message live before the outage, as is usual.
        const QString before = sender.send(u"断网之前"_s, u"error"_s);
        QTRY_VERIFY(!client.desktop.shown.isEmpty());
        QString difference;
        QVERIFY2(agreesWithTheService(truth, client.inbox(), &difference), qPrintable(difference));

        proxy.setRefusing(true);
        proxy.cutAll();
        QTRY_VERIFY(client.state->liveStream()->status() != LiveStream::Status::Live);
        const MessagePage unread = awaitTask(truth.reader.api->messages({.unreadOnly = true}));
        awaitTask(truth.reader.api->markRead(unread.items.constFirst().id()));
        awaitTask(truth.reader.api->deleteMessage(unread.items.constLast().id()));
        QStringList sent;
        // More than a page: the replay brings messages the reloaded page cannot show.
        for (int n = 1; n <= 25; ++n) {
            sent.append(sender.send(u"断网时第 %1 条"_s.arg(n), n % 2 ? u"error"_s : u"info"_s));
        }

        if (reloadHangs) {
            // It gets through, then nothing moves: the stream's head and the
            // page wait in vain, and that counts as a broken connection.
            proxy.setRefusing(false);
            proxy.setStalled(true);
            client.resume.wake();
            QTest::qWait(300);
            QCOMPARE(client.state->liveStream()->title(), u"正在重新连接"_s);
            QTRY_VERIFY_WITH_TIMEOUT(client.state->liveStream()->isReconnectPending(), 6000);
            QCOMPARE(client.state->liveStream()->title(), u"正在重新连接"_s);
            proxy.setStalled(false);
            proxy.cutAll();
        } else {
            proxy.setRefusing(false);
        }
        client.network.comeBack();
        QVERIFY2(agreesWithTheService(truth, client.inbox(), &difference), qPrintable(difference));
        QTRY_COMPARE(client.state->liveStream()->status(), LiveStream::Status::Live);
        QTest::qWait(300);
        const Announcements seen = announcementsOf(client.desktop);
        QCOMPARE(seen.alone, QStringList{before});
        QCOMPARE(seen.summaries, QList<int>{int(sent.size())});
    }
};

QTEST_GUILESS_MAIN(LiveInboxTest)
#include "tst_liveinbox.moc"
