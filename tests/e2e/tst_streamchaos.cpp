#include "livemessagecenter.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace
{
constexpr auto sendEvery = std::chrono::milliseconds(150);
constexpr quint32 seed = 20261216;

// One stretch of the run: messages keep coming while `misbehave` does what a
// network, a laptop or another device does to the client, told how far into
// the stretch it is; then all is well again and the client must agree with
// the service.
struct Stretch {
    QString name;
    int messages;
    std::function<void(qint64 elapsedMs)> misbehave;
};
}

// The message center against the real service through a proxy that cuts,
// stalls and refuses its connections while messages keep coming: with a
// level filter on, with reads and deletions on another device during an
// outage, with a reload that hangs, with wakes and with a restart. At every
// quiet point the first page and the counters equal the service's; at the
// end every message was announced once, on its own or in a summary.
class StreamChaosTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyMessageArrivesOnceThroughCutsStallsAndWakes()
    {
        LiveInboxWorld world;
        QVERIFY(world.start(LiveInboxWorld::Route::ThroughProxy));
        LiveMessageCenter &client = world.client;
        ServiceTruth &truth = world.truth;
        DemoSender &sender = *world.sender;
        ChaosProxy &proxy = *world.proxy;
        // Short periods, so that a stall outlasts the silence limit and a
        // hung page its time limit within the run.
        client.device.api->setHeartbeatPeriod(std::chrono::seconds(1));
        client.device.api->setAnswerLimit(std::chrono::seconds(2));
        QVERIFY(client.start());
        QRandomGenerator random(seed);

        QList<qint64> catchUps;
        const auto wake = [&] {
            QElapsedTimer caughtUp;
            caughtUp.start();
            QSignalSpy refreshing(&client.inbox(), &Inbox::loadingChanged);
            client.resume.wake();
            if (QTest::qWaitFor([&] { return refreshing.count() >= 2 && !client.inbox().isLoading(); }, 15000)) {
                catchUps.append(caughtUp.elapsed());
            }
        };
        // Cuts at random moments, the next attempt now and then refused too.
        const auto cutsEvery = [&](int fromMs, int spreadMs) {
            return [&, fromMs, spreadMs, next = qint64(fromMs + random.bounded(spreadMs))](qint64 elapsed) mutable {
                if (elapsed >= next) {
                    proxy.cutAll();
                    proxy.setRefusing(random.bounded(3) == 0);
                    next = elapsed + fromMs + random.bounded(spreadMs);
                } else if (elapsed >= next - 1000) {
                    proxy.setRefusing(false);
                }
            };
        };
        const QList<Stretch> stretches{
            {u"cuts"_s, 40, cutsEvery(1500, 1500)},
            {u"a stall past the silence limit"_s, 30, [&](qint64 elapsed) { proxy.setStalled(elapsed >= 500 && elapsed < 4000); }},
            {u"an outage with a level filter on and reads and deletions elsewhere"_s, 30,
             [&, done = false](qint64 elapsed) mutable {
                 if (!done) {
                     done = true;
                     awaitTask(client.state->setLevelFilter(u"error"_s));
                     proxy.setRefusing(true);
                     proxy.cutAll();
                     const MessagePage unread = awaitTask(truth.reader.api->messages({.unreadOnly = true}));
                     awaitTask(truth.reader.api->markRead(unread.items.at(1).id()));
                     awaitTask(truth.reader.api->deleteMessage(unread.items.at(3).id()));
                 }
                 proxy.setRefusing(elapsed < 3000);
             }},
            {u"wakes"_s, 25,
             [&, wakes = QList<qint64>{800, 2500}](qint64 elapsed) mutable {
                 if (!wakes.isEmpty() && elapsed >= wakes.constFirst()) {
                     wakes.removeFirst();
                     wake();
                 }
             }},
            {u"a reload that hangs after a wake"_s, 25,
             [&, woken = false](qint64 elapsed) mutable {
                 if (!woken && elapsed >= 500) {
                     woken = true;
                     proxy.setStalled(true);
                     client.resume.wake();
                 }
                 if (elapsed >= 3000) {
                     proxy.setStalled(false);
                 }
             }},
            {u"a restart with messages sent while the client is not running"_s, 25,
             [&, stopped = false](qint64 elapsed) mutable {
                 if (!stopped) {
                     stopped = true;
                     client.stop();
                 }
                 if (elapsed >= 2500 && !client.state) {
                     QVERIFY(client.start());
                 }
             }},
            {u"cuts with the filters cleared"_s, 25,
             [&, cleared = false, cuts = cutsEvery(1200, 1200)](qint64 elapsed) mutable {
                 if (!cleared) {
                     cleared = true;
                     awaitTask(client.state->clearFilters());
                 }
                 cuts(elapsed);
             }},
        };

        QStringList accepted;
        QList<qint64> quietAfter;
        for (const Stretch &stretch : stretches) {
            QElapsedTimer elapsed;
            elapsed.start();
            for (int n = 0; n < stretch.messages; ++n) {
                const QString level = random.bounded(3) == 0 ? u"error"_s : u"info"_s;
                const QString id = sender.send(u"第 %1 条"_s.arg(accepted.size() + 1), level);
                QVERIFY2(!id.isEmpty(), qPrintable(stretch.name));
                accepted.append(id);
                QTest::qWait(int(sendEvery.count()));
                stretch.misbehave(elapsed.elapsed());
            }
            // All is well again: the client is told the network is back.
            proxy.setStalled(false);
            proxy.setRefusing(false);
            QElapsedTimer quiet;
            quiet.start();
            client.network.comeBack();
            QString difference;
            QVERIFY2(QTest::qWaitFor([&] { return (difference = truth.differences(client.inbox())).isEmpty(); }, 15000),
                     qPrintable(stretch.name + u": "_s + difference));
            quietAfter.append(quiet.elapsed());
            QTRY_COMPARE_WITH_TIMEOUT(client.state->liveStream()->status(), LiveStream::Status::Live, 10000);
            QTest::qWait(300);
            QVERIFY2((difference = truth.differences(client.inbox())).isEmpty(), qPrintable(stretch.name + u", a moment later: "_s + difference));
        }

        // Every message announced once, on its own or in a summary.
        QTest::qWait(500);
        QHash<QString, int> announced;
        int summarised = 0;
        for (const DesktopNotification &notification : std::as_const(client.desktop.shown)) {
            if (notification.payload.startsWith(u"tovana:summary:"_s)) {
                summarised += notification.title.section(u' ', 0, 0).toInt();
            } else {
                ++announced[notification.payload];
            }
        }
        const auto twice = std::count_if(announced.cbegin(), announced.cend(), [](int times) { return times > 1; });
        const auto once = std::count_if(accepted.cbegin(), accepted.cend(), [&](const QString &id) { return announced.value(id) == 1; });
        const qsizetype missed = accepted.size() - once - summarised;
        std::sort(catchUps.begin(), catchUps.end());
        std::sort(quietAfter.begin(), quietAfter.end());
        qInfo().noquote() << u"sent %1 in %2 stretches, first page and counters as the service's at every quiet point (median %3 ms, longest %4 ms "
                             u"after the network came back); announced once %5, in summaries %6, twice %7, missed %8; %9 cuts; wake to caught up "
                             u"%10 ms (median of %11)"_s.arg(accepted.size())
                                 .arg(stretches.size())
                                 .arg(quietAfter.at(quietAfter.size() / 2))
                                 .arg(quietAfter.constLast())
                                 .arg(once)
                                 .arg(summarised)
                                 .arg(twice)
                                 .arg(missed)
                                 .arg(proxy.cuts())
                                 .arg(catchUps.isEmpty() ? -1 : catchUps.at(catchUps.size() / 2))
                                 .arg(catchUps.size());
        QCOMPARE(twice, 0);
        QCOMPARE(missed, 0);
    }
};

QTEST_GUILESS_MAIN(StreamChaosTest)
#include "tst_streamchaos.moc"
