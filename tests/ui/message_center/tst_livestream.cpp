/*
 * Runs the message center against a scripted fake service and checks what its event stream does to
 * the list, the counters, the desktop notifications and the connection status. A typical test
 * scripts the answers, creates the state, waits for the first load, then pushes stream text or
 * cuts the stream and waits for the result. Scripts have to be in place before the request they
 * answer, and signal spies are made after the setup whose signals should not count. Where
 * something must not happen, the test waits a fixed time and compares request or notification
 * counts.
 */
#include "messagecenterfixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
namespace Routes = MessageCenterRoutes;

namespace
{
// Malformed text gives a null document and so an empty object, not an error: a typing slip in a
// literal shows up as a record without fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Ids come out in row order, so comparing the result checks the order of the rows as well as which
// of them are unread.
QStringList unreadIdsOf(const MessageListModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.count(); ++row) {
        if (model.at(row).isUnread()) {
            ids.append(model.at(row).id());
        }
    }
    return ids;
}

// Both ends are included: numbered(1, 19) gives 19 ids. With from above to the list is empty.
QStringList numbered(int from, int to)
{
    QStringList ids;
    for (int id = from; id <= to; ++id) {
        ids.append(QString::number(id));
    }
    return ids;
}

// Applies the filters through the state's own operations, as the views do.
void applyFilters(MessageCenterFixture &fx, bool unreadOnly, const QString &level, const QString &source = {}, const QString &query = {})
{
    // The two texts are only drafted here, so they go first; arrivalFilter() counts on them being
    // in force once the awaited calls below have returned.
    fx.state->draft()->setQueryText(query);
    fx.state->draft()->setSourceText(source);
    awaitTask(fx.state->setLevelFilter(level));
    awaitTask(fx.state->setUnreadFilter(unreadOnly));
}

// What tells the message center its stream may be dead.
enum class Nudge { Wake, NetworkBack, Both };

void nudge(MessageCenterFixture &fx, Nudge what)
{
    // Written as two exclusions so that Both passes each test: the wake goes out first and the
    // network's return follows with no event loop turn between them.
    if (what != Nudge::NetworkBack) {
        fx.systemResume.wake();
    }
    if (what != Nudge::Wake) {
        fx.network.comeBack();
    }
}

// Searches from the newest request back and returns its index, or -1 if the path was not asked
// for. An index at or above a request count taken earlier means that the request was sent after
// that moment.
qsizetype lastRequestTo(const FakeService &service, const QString &path)
{
    const QList<FakeService::Request> &requests = service.requests();
    for (qsizetype at = requests.size() - 1; at >= 0; --at) {
        if (requests.at(at).path == path) {
            return at;
        }
    }
    return -1;
}
}

// The message center's realtime side: how each event changes the list and the
// counters (and which row signals the list model sends for it), the filter
// test for arrivals, notifications, the stream's life and the reconnects.
class LiveStreamTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void events_data()
    {
        QTest::addColumn<QList<QJsonObject>>("loaded");
        QTest::addColumn<QList<int>>("counters"); // total, allTotal, unreadTotal
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("unreadIds");
        QTest::addColumn<QList<int>>("countersAfter");
        QTest::addColumn<QList<int>>("rowSignals"); // inserts, removals, data changes

        // Ids 1 and 2, both unread. In firstRead below, 1 is already read, which separates the
        // rows where the unread counter moves from those where it must not.
        const QList<QJsonObject> two = records(1, 2);
        const QList<QJsonObject> firstRead{messageRecord(u"1"_s, true), messageRecord(u"2"_s)};
        const QJsonObject fresh = json(R"({"id": "n", "title": "新消息", "level": "warning"})");
        const QJsonObject readOne = json(R"({"id": "1", "title": "标题 1", "read_at": "2026-03-07T09:00:00Z"})");
        // The expected list at the cap: "n" in front of 1 to 19 makes 20 ids, so record 20 is the
        // one that fell off the end.
        QStringList capped = numbered(1, 19);
        capped.prepend(u"n"_s);

        // With no filter set, the arrival raises all three counters by one: 2, 5, 2 become 3, 6,
        // 3.
        QTest::addRow("created: new and matching") << two << QList<int>{2, 5, 2} << false << QString() << u"message.created"_s << fresh
                                                   << QStringList{u"n"_s, u"1"_s, u"2"_s} << QStringList{u"n"_s, u"1"_s, u"2"_s} << QList<int>{3, 6, 3}
                                                   << QList<int>{1, 0, 0};
        // The move is sent as one removal and one insertion, hence 1, 1, 0. The message was
        // counted when it was first loaded, so counting it again would make the counters drift.
        QTest::addRow("created: already held moves to the front, no counter moves")
            << two << QList<int>{2, 5, 2} << false << QString() << u"message.created"_s << json(R"({"id": "2", "title": "改过"})")
            << QStringList{u"2"_s, u"1"_s} << QStringList{u"2"_s, u"1"_s} << QList<int>{2, 5, 2} << QList<int>{1, 1, 0};
        // The first counter belongs to the filtered list and stays at 2, while the other two cover
        // all messages: 5 becomes 6 and 2 becomes 3. Rows 1 and 2 remain because the event tests
        // only the arriving record against the filter.
        QTest::addRow("created: not matching the level counts but is not listed")
            << two << QList<int>{2, 5, 2} << false << u"error"_s << u"message.created"_s << fresh << QStringList{u"1"_s, u"2"_s} << QStringList{u"1"_s, u"2"_s}
            << QList<int>{2, 6, 3} << QList<int>{0, 0, 0};
        // The event's copy of record 2 has a read_at, so under unread-only it fails the filter.
        // The row goes, but a created event lowers no counter, not even the unread one.
        QTest::addRow("created: held but no longer matching is only removed")
            << two << QList<int>{2, 5, 2} << true << QString() << u"message.created"_s << json(R"({"id": "2", "read_at": "2026-03-07T09:00:00Z"})")
            << QStringList{u"1"_s} << QStringList{u"1"_s} << QList<int>{2, 5, 2} << QList<int>{0, 1, 0};
        // One insertion at the front and one removal at the end keep 20 rows. The cap limits the
        // rows held, not the counts, so 45 still becomes 46.
        QTest::addRow("created: the 20 x page cap drops the last record")
            << records(1, 20) << QList<int>{45, 50, 7} << false << QString() << u"message.created"_s << fresh << capped << capped << QList<int>{46, 51, 8}
            << QList<int>{1, 1, 0};
        // The row stays where it is and sends one data change; only the unread counter falls, from
        // 2 to 1.
        QTest::addRow("read: an unread record") << two << QList<int>{2, 5, 2} << false << QString() << u"message.read"_s << readOne
                                                << QStringList{u"1"_s, u"2"_s} << QStringList{u"2"_s} << QList<int>{2, 5, 1} << QList<int>{0, 0, 1};
        // Record 1 is read before the event, so the unread counter stays at 1. The row still sends
        // a data change because its record is replaced.
        QTest::addRow("read: an already read record takes the new data only")
            << firstRead << QList<int>{2, 5, 1} << false << QString() << u"message.read"_s << readOne << QStringList{u"1"_s, u"2"_s} << QStringList{u"2"_s}
            << QList<int>{2, 5, 1} << QList<int>{0, 0, 1};
        // Reading takes the record out of the filtered list, so the total falls from 2 to 1 along
        // with the unread counter. The count of all messages stays at 5, since nothing was
        // deleted.
        QTest::addRow("read: unread-only removes the record") << two << QList<int>{2, 5, 2} << true << QString() << u"message.read"_s << readOne
                                                              << QStringList{u"2"_s} << QStringList{u"2"_s} << QList<int>{1, 5, 1} << QList<int>{0, 1, 0};
        QTest::addRow("read: a record not loaded changes nothing")
            << two << QList<int>{2, 5, 2} << false << QString() << u"message.read"_s << json(R"({"id": "9", "read_at": "x"})") << QStringList{u"1"_s, u"2"_s}
            << QStringList{u"1"_s, u"2"_s} << QList<int>{2, 5, 2} << QList<int>{0, 0, 0};
        // Record 1 is unread in the list although the served counter is already 0. Taking one off
        // must stop at 0 and not show -1.
        QTest::addRow("read: the unread counter at 0 stays at 0")
            << two << QList<int>{2, 5, 0} << false << QString() << u"message.read"_s << readOne << QStringList{u"1"_s, u"2"_s} << QStringList{u"2"_s}
            << QList<int>{2, 5, 0} << QList<int>{0, 0, 1};
        // An unread record is part of all three counts, so each loses one: 2, 5, 2 become 1, 4, 1.
        QTest::addRow("deleted: an unread record") << two << QList<int>{2, 5, 2} << false << QString() << u"message.deleted"_s << json(R"({"id": "1"})")
                                                   << QStringList{u"2"_s} << QStringList{u"2"_s} << QList<int>{1, 4, 1} << QList<int>{0, 1, 0};
        // The record's own read state decides: deleting the read record 1 lowers the total and the
        // count of all, but leaves the unread counter at 1 for record 2.
        QTest::addRow("deleted: a read record leaves the unread count")
            << firstRead << QList<int>{2, 5, 1} << false << QString() << u"message.deleted"_s << json(R"({"id": "1"})") << QStringList{u"2"_s}
            << QStringList{u"2"_s} << QList<int>{1, 4, 1} << QList<int>{0, 1, 0};
        // The same floor holds for deletion: the row goes while all three counters remain at 0.
        QTest::addRow("deleted: counters at 0 stay at 0") << two << QList<int>{0, 0, 0} << false << QString() << u"message.deleted"_s << json(R"({"id": "2"})")
                                                          << QStringList{u"1"_s} << QStringList{u"1"_s} << QList<int>{0, 0, 0} << QList<int>{0, 1, 0};
        QTest::addRow("deleted: a record not loaded changes nothing")
            << two << QList<int>{2, 5, 2} << false << QString() << u"message.deleted"_s << json(R"({"id": "9"})") << QStringList{u"1"_s, u"2"_s}
            << QStringList{u"1"_s, u"2"_s} << QList<int>{2, 5, 2} << QList<int>{0, 0, 0};
        QTest::addRow("another type is ignored") << two << QList<int>{2, 5, 2} << false << QString() << u"message.archived"_s << json(R"({"id": "1"})")
                                                 << QStringList{u"1"_s, u"2"_s} << QStringList{u"1"_s, u"2"_s} << QList<int>{2, 5, 2} << QList<int>{0, 0, 0};
    }

    void events()
    {
        QFETCH(QList<QJsonObject>, loaded);
        QFETCH(QList<int>, counters);
        QFETCH(bool, unreadOnly);
        QFETCH(QString, level);
        QFETCH(QString, type);
        QFETCH(QJsonObject, data);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, unreadIds);
        QFETCH(QList<int>, countersAfter);
        QFETCH(QList<int>, rowSignals);
        MessageCenterFixture fx;
        // The page served carries the row's counters, so every data row starts from known numbers
        // that need not agree with the number of records loaded.
        fx.serveFirstPage(loaded, {.page = 1, .total = counters.at(0), .allTotal = counters.at(1), .unreadTotal = counters.at(2)});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        applyFilters(fx, unreadOnly, level);
        const MessageListModel &model = *state.inbox()->messages();
        // Made after the filters are applied, so that only the signals of the single event are
        // counted and not those of the loads before it.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        // Handed straight to the state, past the network, so the effects are there when the call
        // returns and the checks need no waiting.
        state.onArrival({type, Message(data), {}});

        QCOMPARE(idsOf(model), ids);
        QCOMPARE(unreadIdsOf(model), unreadIds);
        QCOMPARE((QList<int>{state.inbox()->total(), state.inbox()->allTotal(), state.inbox()->unreadTotal()}), countersAfter);
        QCOMPARE((QList<int>{static_cast<int>(inserted.count()), static_cast<int>(removed.count()), static_cast<int>(changed.count())}), rowSignals);
        // A reset would give the right rows too, but a view would lose its scroll position and
        // selection, so the event has to work through row signals.
        QCOMPARE(reset.count(), 0);
        // Argument 1 of rowsInserted is the first new row, which must be the top one. The row
        // holds the event's record as a whole: the moved record 2 keeps only the id and the title
        // that the event brought.
        if (inserted.count() == 1) {
            QCOMPARE(inserted.at(0).at(1).toInt(), 0);
            QCOMPARE(model.at(0).record(), data);
        }
    }

    void arrivalFilter_data()
    {
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("accepted");

        // An empty filter text switches that test off, so even a record without any fields passes.
        QTest::addRow("no filter") << false << QString() << QString() << QString() << QJsonObject() << true;
        QTest::addRow("unread: read_at null") << true << QString() << QString() << QString() << json(R"({"read_at": null})") << true;
        QTest::addRow("unread: read_at absent") << true << QString() << QString() << QString() << QJsonObject() << true;
        // Unread means that read_at is null or absent. Any other value counts as read, even the
        // false in the next row.
        QTest::addRow("unread: read_at set") << true << QString() << QString() << QString() << json(R"({"read_at": "2026-03-07"})") << false;
        QTest::addRow("unread: read_at of another type") << true << QString() << QString() << QString() << json(R"({"read_at": false})") << false;
        QTest::addRow("level equal") << false << u"error"_s << QString() << QString() << json(R"({"level": "error"})") << true;
        // Levels are compared exactly, including case, unlike the source and the query below,
        // which look for a contained text in any case.
        QTest::addRow("level in another case") << false << u"error"_s << QString() << QString() << json(R"({"level": "Error"})") << false;
        QTest::addRow("level absent") << false << u"info"_s << QString() << QString() << QJsonObject() << false;
        QTest::addRow("source contained, any case") << false << QString() << u"Cal"_s << QString() << json(R"({"source_name": "My CALENDAR"})") << true;
        // A null source_name holds no text, so a source filter cannot match it.
        QTest::addRow("source absent") << false << QString() << u"日历"_s << QString() << json(R"({"source_name": null})") << false;
        QTest::addRow("query in the title, any case") << false << QString() << QString() << u"Report"_s << json(R"({"title": "weekly report"})") << true;
        // The title "提醒" lacks the query and the body has it: one of the two is enough.
        QTest::addRow("query in the body") << false << QString() << QString() << u"周报"_s << json(R"({"title": "提醒", "body": "本周周报"})") << true;
        QTest::addRow("query in neither") << false << QString() << QString() << u"周报"_s << json(R"({"title": null, "body": "日报"})") << false;
        // The filters are joined by "and". The next row changes only the source name, and that
        // alone turns the result to false.
        QTest::addRow("everything must hold") << true << u"warning"_s << u"日历"_s << u"周报"_s
                                              << json(R"({"level": "warning", "source_name": "日历", "title": "周报"})") << true;
        QTest::addRow("one failing test is enough") << true << u"warning"_s << u"日历"_s << u"周报"_s
                                                    << json(R"({"level": "warning", "source_name": "邮件", "title": "周报"})") << false;
    }

    void arrivalFilter()
    {
        QFETCH(bool, unreadOnly);
        QFETCH(QString, level);
        QFETCH(QString, source);
        QFETCH(QString, query);
        QFETCH(QJsonObject, record);
        QFETCH(bool, accepted);
        MessageCenterFixture fx;
        // No records are needed: the filter is asked directly about one record, and nothing is
        // added to the list.
        fx.serveFirstPage({}, {});
        fx.create();
        QVERIFY(fx.start());
        applyFilters(fx, unreadOnly, level, source, query);

        QCOMPARE(fx.state->inbox()->matchesFilters(Message(record)), accepted);
    }

    void eventsArriveOverTheStream()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 2), {.total = 2, .allTotal = 2, .unreadTotal = 2});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        // Connected once the first load is over, so the count further down covers only the three
        // events.
        QSignalSpy counters(state.inbox(), &Inbox::countersChanged);

        fx.f.service.pushToStreams(streamEvent("message.created", json(R"({"id": "3", "source_name": "天气", "title": "降温", "body": "明天降温"})")));
        QTRY_COMPARE(idsOf(*state.inbox()->messages()), (QStringList{u"3"_s, u"1"_s, u"2"_s}));
        // Two events in one push must both be taken from it, in order. The wait below ends only
        // when the deletion, the later one, has been applied, so the read event has been handled
        // by then.
        fx.f.service.pushToStreams(streamEvent("message.read", json(R"({"id": "1", "read_at": "2026-03-07T09:00:00Z"})"))
                                   + streamEvent("message.deleted", json(R"({"id": "2"})")));
        QTRY_COMPARE(idsOf(*state.inbox()->messages()), (QStringList{u"3"_s, u"1"_s}));
        QCOMPARE(unreadIdsOf(*state.inbox()->messages()), QStringList{u"3"_s});
        // From 2, 2, 2 the creation makes 3, 3, 3, reading message 1 makes 3, 3, 2, and deleting
        // the unread message 2 makes 2, 2, 1. Each step is one change signal.
        QCOMPARE((QList<int>{state.inbox()->total(), state.inbox()->allTotal(), state.inbox()->unreadTotal()}), (QList<int>{2, 2, 1}));
        QCOMPARE(counters.count(), 3);

        // Only the created event is announced; reading and deleting stay silent. The title joins
        // source and title, and the payload is the message id.
        QCOMPARE(fx.desktop.shown.size(), 1);
        QCOMPARE(fx.desktop.shown.at(0).title, u"天气 · 降温"_s);
        QCOMPARE(fx.desktop.shown.at(0).payload, u"3"_s);
    }

    void everyCreatedEventReachesTheNotifications()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 1), {.total = 1, .allTotal = 1, .unreadTotal = 1});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        // With the level set to info, message 2 of level error stays out of the list but is still
        // announced: the filter governs the list, not the notifications.
        applyFilters(fx, false, u"info"_s);

        // One already listed, one filtered out, one listed anew: three notifications.
        fx.f.service.pushToStreams(streamEvent("message.created", json(R"({"id": "1", "title": "旧", "level": "info"})"))
                                   + streamEvent("message.created", json(R"({"id": "2", "title": "外", "level": "error"})"))
                                   + streamEvent("message.created", json(R"({"id": "3", "title": "新", "level": "info"})")));
        QTRY_COMPARE(fx.desktop.shown.size(), 3);
        QCOMPARE(fx.desktop.shown.at(0).payload, u"1"_s);
        QCOMPARE(fx.desktop.shown.at(1).payload, u"2"_s);
        QCOMPARE(fx.desktop.shown.at(2).payload, u"3"_s);
        QCOMPARE(idsOf(*state.inbox()->messages()), (QStringList{u"3"_s, u"1"_s}));
    }

    // The error view gives way to a load: the spinner never shows without one
    // running, and the list that follows holds the new message.
    void aCreatedEventInTheErrorViewReloads_data()
    {
        QTest::addColumn<bool>("loadedBefore");
        QTest::addRow("the first load failed") << false;
        QTest::addRow("a reload failed") << true;
    }

    void aCreatedEventInTheErrorViewReloads()
    {
        QFETCH(bool, loadedBefore);
        MessageCenterFixture fx;
        // Answers to one path are used in the order they are scripted. With an earlier load the
        // profile succeeds, fails, then succeeds; without one the first request already meets the
        // 503.
        if (loadedBefore) {
            fx.f.service.script("GET", Routes::me, profileAnswer());
        }
        fx.f.service.script("GET", Routes::me, FakeService::error(503, u"服务维护中"_s));
        fx.f.service.script("GET", Routes::me, profileAnswer());
        // Each load asks for the page too; the one after the event finds the message.
        for (int load = 0; load < (loadedBefore ? 2 : 1); ++load) {
            fx.f.service.script("GET", Routes::messages, pageAnswer({}, {}));
        }
        fx.f.service.script("GET", Routes::messages, pageAnswer({json(R"({"id": "1"})")}, {.total = 1}));
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        if (loadedBefore) {
            // This second load takes the 503, so the error view appears over a state that had
            // loaded before.
            awaitTask(state.load());
        }
        QCOMPARE(state.view(), HomePageState::View::Error);
        // Taken while the error is showing: 2 with an earlier load, 1 without. The event must add
        // exactly one request to it.
        const int loads = fx.requestsTo(Routes::me);

        fx.f.service.pushToStreams(streamEvent("message.created", json(R"({"id": "1"})")));
        QTRY_COMPARE(fx.requestsTo(Routes::me), loads + 1);
        QTRY_COMPARE(state.view(), HomePageState::View::Ready);
        QCOMPARE(state.loadErrorText(), QString());
        QCOMPARE(state.inbox()->messages()->count(), 1);
    }

    void afterAFailureExactlyOneReconnectIn5Seconds()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        HomePageState &state = fx.create();
        // The answer passed in is the stream's: the page loads normally while the stream is
        // refused with a 503.
        QVERIFY(fx.start(FakeService::error(503, u"busy"_s)));
        QTRY_VERIFY(state.liveStream()->isReconnectPending());
        // Measured from when the timer was armed, not from when the wait above
        // noticed it: a busy machine may notice late.
        const auto remaining = state.liveStream()->reconnectRemaining();
        // The delay is 5 seconds. Asking for more than 4 allows a second between arming and
        // reading and still tells it from a shorter delay.
        QVERIFY2(remaining > std::chrono::milliseconds(4000), qPrintable(QString::number(remaining.count())));
        QElapsedTimer waited;
        waited.start();
        // Reloads meanwhile (the refresh button) neither reconnect nor arm anything more.
        awaitTask(state.load());
        awaitTask(state.load());
        // The first load and the two reloads make three profile requests, none of which came from
        // a reconnect.
        QCOMPARE(fx.requestsTo(Routes::me), 3);

        // Sleeps until about 300 ms before the timer is due. The time the reloads took is taken
        // off: with 4900 ms remaining and 100 ms spent, the wait is 4500 ms.
        QTest::qWait(static_cast<int>(remaining.count() - 300 - waited.elapsed()));
        QCOMPARE(fx.requestsTo(Routes::stream), 1);
        // The remaining 300 ms and some slack for a slow machine; a reconnect later than that
        // fails.
        QTRY_COMPARE_WITH_TIMEOUT(fx.requestsTo(Routes::stream), 2, 1500);
        // The reconnect asked for the stream and the first page together, and
        // the stream's failure armed the timer once more.
        QTRY_COMPARE(fx.requestsTo(Routes::me), 4);
        QTRY_VERIFY(state.liveStream()->isReconnectPending());
        // Long enough for a second timer left over from the reloads to show itself as a third
        // stream request.
        QTest::qWait(200);
        QCOMPARE(fx.requestsTo(Routes::stream), 2);
    }

    void reconnectOnlyWhileSignedIn_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<bool>("serviceStops");
        QTest::addColumn<bool>("reconnects");

        QTest::addRow("stream ends while signed in") << false << false << true;
        QTest::addRow("stream breaks while signed in") << false << true << true;
        QTest::addRow("stream ends after signing out") << true << false << false;
        QTest::addRow("stream breaks after signing out") << true << true << false;
    }

    void reconnectOnlyWhileSignedIn()
    {
        QFETCH(bool, signOut);
        QFETCH(bool, serviceStops);
        QFETCH(bool, reconnects);
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        if (signOut) {
            // Signing out comes before the stream is cut, so the loss is met by a state that has
            // no session any more.
            awaitTask(fx.f.session->clear());
        }
        // stop() takes the whole service away, while endStreams() ends only the open streams and
        // leaves the service answering.
        if (serviceStops) {
            fx.f.service.stop();
        } else {
            fx.f.service.endStreams();
        }
        if (reconnects) {
            QTRY_VERIFY(state.liveStream()->isReconnectPending());
        } else {
            // A timer that is not armed gives nothing to wait for, so the test allows a fixed time
            // in which a wrong one would appear.
            QTest::qWait(300);
            QVERIFY(!state.liveStream()->isReconnectPending());
        }
    }

    void wakingOrTheNetworkReturningReconnectsAtOnce_data()
    {
        QTest::addColumn<Nudge>("what");
        QTest::addColumn<bool>("streamBroke");
        // The number of new streams expected. Where the old stream was still open, it is also the
        // number of streams the client must close.
        QTest::addColumn<int>("streams");

        QTest::addRow("woken: a stream that looks fine is replaced") << Nudge::Wake << false << 1;
        QTest::addRow("network back: a stream that looks fine is replaced") << Nudge::NetworkBack << false << 1;
        QTest::addRow("woken while the 5 s reconnect waits") << Nudge::Wake << true << 1;
        QTest::addRow("network back while the 5 s reconnect waits") << Nudge::NetworkBack << true << 1;
        // Told twice at once, it reconnects once.
        QTest::addRow("both at once: one reconnect") << Nudge::Both << false << 1;
    }

    void wakingOrTheNetworkReturningReconnectsAtOnce()
    {
        QFETCH(Nudge, what);
        QFETCH(bool, streamBroke);
        QFETCH(int, streams);
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        HomePageState &state = fx.create();
        // Scripted before the start so that the first stream request takes it; the request after
        // the nudge finds a stream again.
        if (streamBroke) {
            // The first attempt fails; the next one gets a stream.
            fx.f.service.script("GET", Routes::stream, FakeService::error(503, u"busy"_s));
        }
        QVERIFY(fx.start());
        if (streamBroke) {
            QTRY_VERIFY(state.liveStream()->isReconnectPending());
        }
        QSignalSpy closed(&fx.f.service, &FakeService::streamClosedByClient);
        // The number of requests so far is also the index the next one will get, which lets the
        // check below tell a stream request made after the nudge from the first one.
        const qsizetype before = fx.f.service.requests().size();

        QElapsedTimer waited;
        waited.start();
        nudge(fx, what);
        QTRY_COMPARE(fx.requestsTo(Routes::messages), 2);
        // Finishing within the reconnect delay shows that the nudge caused the load, not the timer
        // that may have been waiting.
        QCOMPARE_LT(waited.elapsed(), std::chrono::milliseconds(LiveStream::reconnectDelay).count());
        // Connected and loaded together; the old streams are closed once the
        // load has landed, and nothing else is armed.
        QTRY_COMPARE(fx.requestsTo(Routes::stream), 1 + streams);
        QTRY_COMPARE(fx.requestsTo(Routes::me), 2);
        QCOMPARE_GE(lastRequestTo(fx.f.service, Routes::stream), before);
        // A refused stream was never open, so in that case there is no old connection to close.
        if (!streamBroke) {
            QTRY_COMPARE(closed.count(), streams);
        }
        // In the rows where the 5 s reconnect was waiting, reconnecting early must also disarm it,
        // or a further stream would follow.
        QVERIFY(!state.liveStream()->isReconnectPending());

        // The new stream is the one that delivers.
        fx.f.service.pushToStreams(streamEvent("message.created", json(R"({"id": "9"})")));
        QTRY_COMPARE(idsOf(*state.inbox()->messages()), QStringList{u"9"_s});
        // Gives a surplus reconnect time to appear, above all for the row with both nudges. The
        // single notification after it shows that the message was not taken from two streams.
        QTest::qWait(200);
        QCOMPARE(fx.requestsTo(Routes::stream), 1 + streams);
        QCOMPARE(fx.desktop.shown.size(), 1);
    }

    void aReconnectNamesTheLastEventSeen()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        fx.create();
        QVERIFY(fx.start());
        // Three blocks: id 7 with an event, id 8 with only a comment but closed by an empty line,
        // and id 9 left open. The id to resume from is therefore 8.
        fx.f.service.pushToStreams("id: 7\n" + streamEvent("message.created", json(R"({"id": "1"})")) + "id: 8\n: a comment\n\nid: 9\n");
        QTRY_COMPARE(fx.desktop.shown.size(), 1);

        fx.systemResume.wake();
        QTRY_COMPARE(fx.requestsTo(Routes::stream), 2);
        const QList<FakeService::Request> streams = fx.f.service.requestsTo(Routes::stream);
        // The first connection has seen no event, so it sends no such header at all.
        QVERIFY(!streams.at(0).headers.contains("last-event-id"));
        // An id ended by an empty line moves the stream on without an event;
        // one whose block has not ended does not yet.
        QCOMPARE(streams.at(1).headers.value("last-event-id"), QByteArray("8"));
    }

    // A message accepted while the reload runs comes on the new stream; the
    // reload's page may hold it already or not. From a service that numbers
    // no events, it is listed at once, and once more on the page when that
    // lands: listed and counted once either way, and announced once, though
    // the old stream, still reading, brings it too.
    void anArrivalDuringTheReloadLandsOnce_data()
    {
        QTest::addColumn<bool>("inThePage");
        QTest::addRow("the reload's page holds it") << true;
        QTest::addRow("accepted after the reload's answer") << false;
    }

    void anArrivalDuringTheReloadLandsOnce()
    {
        QFETCH(bool, inThePage);
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 2), {.total = 2, .allTotal = 2, .unreadTotal = 2});
        QList<QJsonObject> reloaded = records(1, 2);
        if (inThePage) {
            reloaded.prepend(messageRecord(u"3"_s));
        }
        // 3 when the page holds the new message, otherwise 2. Both rows must end at 3: in the
        // second, the arrival adds one to the page's 2, and in the first it must not be added to
        // the 3.
        const int count = int(reloaded.size());
        FakeService::Answer page = pageAnswer(reloaded, {.total = count, .allTotal = count, .unreadTotal = count});
        // Held until releaseHeld(), which keeps the reload open long enough for the event to land
        // inside it.
        page.held = true;
        fx.f.service.script("GET", Routes::messages, page);
        HomePageState &state = fx.create();
        QVERIFY(fx.start());

        fx.systemResume.wake();
        // The reload has to be under way before the push, or the event would be an ordinary
        // arrival.
        QTRY_COMPARE(fx.requestsTo(Routes::messages), 2);
        fx.f.service.pushToStreams(streamEvent("message.created", json(R"({"id": "3", "title": "新"})")));
        QTRY_COMPARE(idsOf(*state.inbox()->messages()), (QStringList{u"3"_s, u"1"_s, u"2"_s}));

        fx.f.service.releaseHeld();
        QTRY_COMPARE(idsOf(*state.inbox()->messages()), (QStringList{u"3"_s, u"1"_s, u"2"_s}));
        QCOMPARE((QList<int>{state.inbox()->total(), state.inbox()->allTotal(), state.inbox()->unreadTotal()}), (QList<int>{3, 3, 3}));
        // Leaves time for a second announcement from the other stream before the notifications are
        // counted.
        QTest::qWait(100);
        QCOMPARE(fx.desktop.shown.size(), 1);
        QCOMPARE(fx.desktop.shown.at(0).payload, u"3"_s);
    }

    // What the old stream already received when the machine wakes is read,
    // not thrown away with the connection.
    void anEventAlreadyInTheSocketAtAWakeIsKept()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());

        // Pushed with no event loop turn before the wake, so the client has not handled the event
        // when it starts replacing the stream. The served page is empty: message 5 can only come
        // from the old stream.
        fx.f.service.pushToStreams(streamEvent("message.created", json(R"({"id": "5"})")));
        fx.systemResume.wake();
        QTRY_COMPARE(idsOf(*state.inbox()->messages()), QStringList{u"5"_s});
        QTRY_COMPARE(fx.desktop.shown.size(), 1);
    }

    // Replayed after a reconnect, between the mark the stream starts with
    // and the one that ends its catch-up, a handful of new messages are
    // announced one by one; more come as one summary of its own. Rows the
    // reload already listed are not added again.
    void aCatchUpOfManyIsSummarised_data()
    {
        QTest::addColumn<int>("missed");
        QTest::addColumn<QStringList>("titles");
        // The limit is inclusive: with summaryAbove at 3, three missed messages bring three
        // notifications, and four bring the single summary "4 条新消息".
        QTest::addRow("up to three: each its own") << ArrivalGate::summaryAbove << QStringList{u"来源 · 消息 1"_s, u"来源 · 消息 2"_s, u"来源 · 消息 3"_s};
        QTest::addRow("more: one summary") << ArrivalGate::summaryAbove + 1 << QStringList{u"4 条新消息"_s};
    }

    void aCatchUpOfManyIsSummarised()
    {
        QFETCH(int, missed);
        QFETCH(QStringList, titles);
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {}, 1);
        QList<QJsonObject> missedRecords;
        QByteArray replay = "id: 1\n: connected\n\n";
        // Counts down because the page lists the newest first: for three missed messages its order
        // is 3, 2, 1.
        for (int n = missed; n >= 1; --n) {
            missedRecords.append(json(qPrintable(u"{\"id\": \"%1\", \"source_name\": \"来源\", \"title\": \"消息 %1\"}"_s.arg(n))));
        }
        // The replay runs the other way, oldest first. With three missed, n = 1 reads index 2,
        // which is message 1, and gives it id 2, since id 1 belongs to the opening mark.
        for (int n = 1; n <= missed; ++n) {
            replay += "id: " + QByteArray::number(n + 1) + "\n" + streamEvent("message.created", missedRecords.at(missed - n));
        }
        // A closed block with an id and no event marks the end of the catch-up. It repeats the
        // last event's id, the same number the page below is given: 4 for three missed messages.
        replay += "id: " + QByteArray::number(missed + 1) + "\n\n";
        FakeService::Answer page = pageAnswer(missedRecords, {.total = missed, .allTotal = missed, .unreadTotal = missed}, missed + 1);
        // Held so that the whole replay is read before the page lands, the order in which rows
        // could be listed twice.
        page.held = true;
        fx.f.service.script("GET", Routes::messages, page);
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        // Gives the first stream an id to remember; the reconnect must name this 1. The short wait
        // lets the client read it before the stream ends.
        fx.f.service.pushToStreams("id: 1\n: connected\n\n");
        QTest::qWait(50);
        fx.f.service.endStreams();
        QTRY_VERIFY(state.liveStream()->isReconnectPending());

        // Nothing hurries this reconnect, so the wait has to outlast the 5 second delay.
        QTRY_COMPARE_WITH_TIMEOUT(fx.requestsTo(Routes::messages), 2, 8000);
        QTRY_COMPARE(fx.requestsTo(Routes::stream), 2);
        QCOMPARE(fx.f.service.requestsTo(Routes::stream).at(1).headers.value("last-event-id"), QByteArray("1"));
        fx.f.service.pushToStreams(replay);
        QTest::qWait(100);
        fx.f.service.releaseHeld();
        // Replay and page bring the same messages, and each may be listed once: four missed make
        // four rows, not eight.
        QTRY_COMPARE(state.inbox()->messages()->count(), missed);
        QTest::qWait(100);
        QStringList shown;
        // as_const keeps the loop from detaching the shared Qt list and copying it.
        for (const DesktopNotification &notification : std::as_const(fx.desktop.shown)) {
            shown.append(notification.title);
        }
        QCOMPARE(shown, titles);
        // The page's count already includes the replayed messages, so they must not be added on
        // top of it.
        QCOMPARE(state.inbox()->allTotal(), missed);
    }

    void theStatusSaysWhetherMessagesArriveLive()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        HomePageState &state = fx.create();
        // Before any stream has opened, the status is the same as after a loss; only the title
        // tells a first connection from a renewed one.
        QCOMPARE(state.liveStream()->status(), LiveStream::Status::Reconnecting);
        QCOMPARE(state.liveStream()->title(), u"正在连接"_s);
        QVERIFY(fx.start());
        QTRY_COMPARE(state.liveStream()->status(), LiveStream::Status::Live);
        QCOMPARE(state.liveStream()->title(), u"通知服务已开启"_s);
        QCOMPARE(state.liveStream()->detail(), u"新消息将实时送达"_s);

        // Connected once the stream is live, so the single change counted below is the step from
        // live to reconnecting.
        QSignalSpy changed(state.liveStream(), &LiveStream::statusChanged);
        fx.f.service.endStreams();
        QTRY_COMPARE(state.liveStream()->status(), LiveStream::Status::Reconnecting);
        QCOMPARE(state.liveStream()->title(), u"正在重新连接"_s);
        QCOMPARE(state.liveStream()->detail(), u"连接刚刚中断，恢复后补齐消息"_s);
        QCOMPARE(changed.count(), 1);

        // Waking reconnects at once and spares the test the 5 second wait.
        fx.systemResume.wake();
        QTRY_COMPARE(state.liveStream()->status(), LiveStream::Status::Live);
    }

    void withoutDesktopNotificationsTheStatusSaysSo()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        FakeDesktopNotifications absent;
        absent.accepts = false;
        NotificationService notifications{&absent, [](const QString &) {}};
        // Awaited before the state is created, so the refusal is already known when the status is
        // first worked out.
        awaitTask(notifications.initialize());
        fx.create(&notifications);
        QVERIFY(fx.start());
        QTRY_COMPARE(fx.state->liveStream()->status(), LiveStream::Status::NotificationsUnavailable);
        QCOMPARE(fx.state->liveStream()->title(), u"桌面通知不可用"_s);
        QCOMPARE(fx.state->liveStream()->detail(), u"消息列表仍会实时更新"_s);

        // The service appearing later turns it live.
        absent.accepts = true;
        absent.appear();
        QTRY_COMPARE(fx.state->liveStream()->status(), LiveStream::Status::Live);
        // The fake and the service are declared after the fixture and so are destroyed before it.
        // The state that uses them must be stopped first, or it would be left with dangling
        // pointers.
        fx.stop();
    }

    // Until the desktop has answered the registration, nothing says it is unavailable.
    void whileTheRegistrationRunsTheStatusIsLive()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        FakeDesktopNotifications slow;
        slow.registrationHeld = true;
        slow.accepts = false;
        NotificationService notifications{&slow, [](const QString &) {}};
        // The task starts running when it is called and stops at the held answer. Keeping it
        // instead of awaiting it lets the test look at the status in between.
        QCoro::Task<> registering = notifications.initialize();
        fx.create(&notifications);
        QVERIFY(fx.start());
        QTRY_COMPARE(fx.state->liveStream()->status(), LiveStream::Status::Live);
        QCOMPARE(fx.state->liveStream()->title(), u"通知服务已开启"_s);

        // The answer has to come before the await, which would otherwise wait for a registration
        // nobody completes. Since accepts is false, the answer is a refusal and the status
        // changes.
        slow.answerRegistration();
        awaitTask(std::move(registering));
        QTRY_COMPARE(fx.state->liveStream()->status(), LiveStream::Status::NotificationsUnavailable);
        fx.stop();
    }

    // A service that took the stream and never sends its answer's head: the
    // connection counts as broken once the answer limit has passed.
    void aStreamHeadThatNeverComesIsABrokenConnection()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        // Shortened so that the test need not sit out the normal limit, and set before the state
        // sends its first request.
        fx.f.api->setAnswerLimit(std::chrono::milliseconds(300));
        FakeService::Answer silent = FakeService::stream();
        silent.held = true;
        HomePageState &state = fx.create();
        fx.f.service.script("GET", Routes::stream, silent);
        QTRY_COMPARE(fx.requestsTo(Routes::stream), 1);
        // A request that was taken but not answered does not count as live: the status waits for
        // the head of the answer.
        QCOMPARE(state.liveStream()->status(), LiveStream::Status::Reconnecting);
        QTRY_VERIFY_WITH_TIMEOUT(state.liveStream()->isReconnectPending(), 2000);
        // This stream was never live, so the title still speaks of connecting and not of
        // connecting again.
        QCOMPARE(state.liveStream()->title(), u"正在连接"_s);
    }

    // An event the client cannot read does not come first on every stream
    // after: the next one resumes past it, and what follows arrives.
    void aMalformedEventIsPassedOver()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {}, 4);
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        // The block with id 5 is complete but its data is not JSON. Reading it breaks the stream,
        // which the pending reconnect shows, yet its id must have been taken over.
        fx.f.service.pushToStreams("id: 4\n: connected\n\nid: 5\nevent: message\ndata: {oops}\n\n");
        QTRY_VERIFY(state.liveStream()->isReconnectPending());
        fx.systemResume.wake();
        QTRY_COMPARE(fx.requestsTo(Routes::stream), 2);
        QCOMPARE(fx.f.service.requestsTo(Routes::stream).at(1).headers.value("last-event-id"), QByteArray("5"));
        // The second block with id 5 closes the catch-up, so event 6 is an ordinary live arrival
        // with a notification of its own.
        fx.f.service.pushToStreams("id: 5\n: connected\n\nid: 5\n\nid: 6\n" + streamEvent("message.created", json(R"({"id": "9"})")));
        QTRY_COMPARE(idsOf(*state.inbox()->messages()), QStringList{u"9"_s});
        QCOMPARE(fx.desktop.shown.size(), 1);
    }

    // Each catch-up's summary is a notification of its own: a later one does
    // not take the place, or the count, of one not yet seen.
    void summariesDoNotReplaceEachOther()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {}, 1);
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        QSignalSpy started(state.liveStream(), &LiveStream::streamStarted);
        fx.f.service.pushToStreams("id: 1\n: connected\n\n");
        // The first stream must have started, with its id read, before the first wake replaces it.
        QTRY_COMPARE(started.count(), 1);
        qint64 next = 1;
        for (int catchUp = 0; catchUp < 2; ++catchUp) {
            // A fresh spy in each round, so that the count starts from zero and stands for this
            // round's old stream alone.
            QSignalSpy closed(&fx.f.service, &FakeService::streamClosedByClient);
            fx.systemResume.wake();
            // Once the old stream is gone, the replay can reach only the new one and is not read
            // twice.
            QTRY_COMPARE(closed.count(), 1);
            QByteArray replay = "id: " + QByteArray::number(next) + "\n: connected\n\n";
            // Four messages are one more than the limit of three, so each round ends in a summary.
            // The first round uses ids 2 to 5, and the second opens with 5 and uses 6 to 9.
            for (int n = 0; n < 4; ++n) {
                ++next;
                replay += "id: " + QByteArray::number(next) + "\n" + streamEvent("message.created", json(qPrintable(u"{\"id\": \"m%1\"}"_s.arg(next))));
            }
            fx.f.service.pushToStreams(replay + "id: " + QByteArray::number(next) + "\n\n");
            // Waiting here keeps the rounds apart: the next wake comes only after this catch-up
            // has been announced.
            QTRY_COMPARE(fx.desktop.shown.size(), catchUp + 1);
        }
        QCOMPARE(fx.desktop.shown.at(0).title, u"4 条新消息"_s);
        QCOMPARE(fx.desktop.shown.at(1).title, u"4 条新消息"_s);
        // Equal titles are expected, as both rounds missed four. The differing numbers are what
        // keep the second notification from taking the place of the first.
        QVERIFY(fx.desktop.shown.at(0).number != fx.desktop.shown.at(1).number);
    }

    void wakingOrTheNetworkReturningWhileSignedOutDoesNothing_data()
    {
        QTest::addColumn<Nudge>("what");
        QTest::addRow("woken") << Nudge::Wake;
        QTest::addRow("network back") << Nudge::NetworkBack;
    }

    void wakingOrTheNetworkReturningWhileSignedOutDoesNothing()
    {
        QFETCH(Nudge, what);
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        fx.create();
        QVERIFY(fx.start());
        awaitTask(fx.f.session->clear());
        // Counted after signing out, so that a request made by the sign-out itself is not blamed
        // on the nudge.
        const qsizetype before = fx.f.service.requests().size();

        nudge(fx, what);
        QTest::qWait(300);
        QCOMPARE(fx.f.service.requests().size(), before);
    }

    void disposingTheStateClosesTheStream()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        fx.create();
        QVERIFY(fx.start());
        QSignalSpy closed(&fx.f.service, &FakeService::streamClosedByClient);

        fx.stop();
        // The closing reaches the service only while the event loop runs, and wait() runs it until
        // the signal comes or the time is up.
        QVERIFY(closed.wait());
        fx.f.service.pushToStreams(streamEvent("message.created", json(R"({"id": "1"})")));
        QTest::qWait(100);
        QCOMPARE(fx.desktop.shown.size(), 0);
        // Still the first request: the loss of a stream the state closed itself must not lead to a
        // reconnect.
        QCOMPARE(fx.requestsTo(Routes::stream), 1);
    }

    void resultsAfterDisposalAreDropped()
    {
        MessageCenterFixture fx;
        FakeService::Answer heldProfile = profileAnswer();
        // Keeps the first load unfinished, so the state is stopped with an answer still on its
        // way.
        heldProfile.held = true;
        fx.f.service.script("GET", Routes::me, heldProfile);
        fx.f.service.script("GET", Routes::messages, pageAnswer(records(1, 2), {.total = 2}));
        fx.f.service.script("GET", Routes::stream, FakeService::stream());
        fx.create();
        QTRY_COMPARE(fx.requestsTo(Routes::messages), 1);
        QSignalSpy closed(&fx.f.service, &FakeService::streamClosedByClient);

        fx.stop();
        // The late answer arrives when the state is gone. Whatever was waiting for it must end
        // without touching the destroyed objects.
        fx.f.service.releaseHeld();
        QTest::qWait(200);
        // Nothing of the gone screen runs on: its stream is closed and no other opened.
        QCOMPARE(fx.requestsTo(Routes::stream), 1);
        // The signal may already have come during the wait above. wait() looks only for a further
        // one and would run into its timeout, so the count is asked first.
        QVERIFY(closed.count() == 1 || closed.wait());
    }
};

// Starts a QCoreApplication without a display, which still has the event loop that the sockets and
// timers here need.
QTEST_GUILESS_MAIN(LiveStreamTest)
#include "tst_livestream.moc"
