/*
 * Exercises HomePageState and its inbox, filter draft and dialogs against the fake service. Most
 * tests script answers, create the state through MessageCenterFixture, wait for the first load
 * with start(), then run one operation and look at the list, the counters, the signals and the
 * requests sent. Operations are coroutines: awaitTask() runs one to its end, while keeping the
 * task unfinished lets a test step in between, usually with an answer held until releaseHeld().
 * Answers for one route are used in the order they are scripted, so tests with overlapping loads
 * wait for the earlier request to arrive before starting the next.
 */
#include "api/apiexception.h"
#include "message_center/messagelevels.h"
#include "messagecenterfixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;
namespace Routes = MessageCenterRoutes;

namespace
{
using QueryItems = QList<QPair<QString, QString>>;

// Needs at least one request to the message route, since constLast() may not be called on an empty
// list.
QueryItems lastQuery(const FakeService &service)
{
    return service.requestsTo(Routes::messages).constLast().queryItems;
}

// What the views see of a notice: its text and whether it reports a failure.
struct Notices {
    // Listening begins here, so notices sent before the object was made are not in texts().
    explicit Notices(HomePageState *state)
        : spy(state, &HomePageState::noticeRequested)
    {
    }
    [[nodiscard]] QStringList texts() const
    {
        // Argument 0 of the signal is the text and argument 1 the failure flag. The prefix puts
        // both into one string, so a failure shown as a success fails the comparison.
        QStringList list;
        for (const QList<QVariant> &notice : spy) {
            list.append((notice.at(1).toBool() ? u"error: "_s : u""_s) + notice.at(0).toString());
        }
        return list;
    }
    QSignalSpy spy;
};
}

// The message center's state against the fake service: loading and its load
// generation, the next page, the filter operations, opening, deleting and
// copying. The realtime part has its own test.
class HomePageStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The root makes the state in QML with the one services object it holds.
    void madeInQmlWithItsServices()
    {
        // The fixture's create() is not used, because the test is about construction by the QML
        // engine. The services are therefore filled in by hand, without clipboard, wake-ups or
        // network.
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 2), {.total = 2, .allTotal = 2, .unreadTotal = 2});
        fx.f.service.script("GET", Routes::stream, FakeService::stream());
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData("import Tovana\nHomePageState {}\n", QUrl());
        fx.services.api = fx.f.api.get();
        fx.services.session = fx.f.session.get();
        fx.services.notifications = &fx.notifications;
        // The services go in as an initial property so that they are set before the component
        // completes, the same order that create() keeps.
        std::unique_ptr<QObject> made(component.createWithInitialProperties({{u"services"_s, QVariant::fromValue(&fx.services)}}));
        auto *state = qobject_cast<HomePageState *>(made.get());
        QVERIFY2(state, qPrintable(component.errorString()));

        // The stream is asked for first; the load lands after it.
        QTRY_COMPARE(fx.requestsTo(Routes::stream), 1);
        QTRY_COMPARE(state->view(), HomePageState::View::Ready);
        QCOMPARE(state->inbox()->messages()->count(), 2);
        // An event pushed to the stream must come out as a desktop notification, which shows that
        // the state made in QML uses the services it was given.
        fx.f.service.pushToStreams(streamEvent("message.created", messageRecord(u"3"_s)));
        QTRY_COMPARE(fx.desktop.shown.size(), 1);
    }

    void firstLoadShowsProfileAndFirstPage()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 20), {.page = 1, .total = 45, .allTotal = 50, .unreadTotal = 7});
        // The state is created before start() so that the loading view can be seen; start() then
        // keeps this state instead of making another.
        HomePageState &state = fx.create();
        QCOMPARE(state.view(), HomePageState::View::Loading);
        QVERIFY(fx.start());

        QCOMPARE(state.view(), HomePageState::View::Ready);
        QCOMPARE(state.displayName(), u"小鸣"_s);
        QCOMPARE(state.initial(), u"小"_s);
        QCOMPARE(state.account(), u"1234567890"_s);
        QCOMPARE(state.inbox()->messages()->count(), 20);
        QCOMPARE(state.inbox()->total(), 45);
        QCOMPARE(state.inbox()->allTotal(), 50);
        QCOMPARE(state.inbox()->unreadTotal(), 7);
        QCOMPARE(state.inbox()->page(), 1);
        // The line counts the loaded rows against the total of the current result, 20 of 45, and
        // not against allTotal, which is 50.
        QCOMPARE(state.draft()->countLine(), u"已加载 20 条，共 45 条结果"_s);
        QVERIFY(state.inbox()->canLoadMore());
        QCOMPARE(lastQuery(fx.f.service), (QueryItems{{u"page"_s, u"1"_s}, {u"page_size"_s, u"20"_s}}));
        // The stream, the profile and the page are asked for together: where
        // the page was read tells which events it holds, so none waits for another.
        QStringList first;
        for (const FakeService::Request &request : fx.f.service.requests().mid(0, 3)) {
            first.append(request.path);
        }
        // The three requests may arrive in any order, so only which ones they are is compared.
        first.sort();
        QCOMPARE(first, (QStringList{Routes::me, Routes::messages, Routes::stream}));
    }

    void bothRequestsOfALoadGoOutAtOnce()
    {
        MessageCenterFixture fx;
        FakeService::Answer heldProfile = profileAnswer();
        // Holding the profile while the page is answered separates the two halves of a load.
        heldProfile.held = true;
        fx.f.service.script("GET", Routes::me, heldProfile);
        fx.f.service.script("GET", Routes::messages, pageAnswer(records(1, 2), {.total = 2, .allTotal = 2, .unreadTotal = 2}));
        fx.f.service.script("GET", Routes::stream, FakeService::stream());
        HomePageState &state = fx.create();

        QTRY_COMPARE(fx.requestsTo(Routes::messages), 1);
        QCOMPARE(fx.requestsTo(Routes::me), 1);
        // Gives the page's answer time to arrive. The list must stay empty even so, because a load
        // shows its two answers together or not at all.
        QTest::qWait(50);
        QCOMPARE(state.view(), HomePageState::View::Loading);
        QCOMPARE(state.inbox()->messages()->count(), 0);

        fx.f.service.releaseHeld();
        QTRY_COMPARE(state.view(), HomePageState::View::Ready);
        QCOMPARE(state.inbox()->messages()->count(), 2);
        QCOMPARE(fx.requestsTo(Routes::stream), 1);
    }

    void loadFailureShowsTheErrorView_data()
    {
        QTest::addColumn<FakeService::Answer>("profile");
        QTest::addColumn<FakeService::Answer>("page");
        QTest::addColumn<QString>("text");

        const FakeService::Answer goodPage = pageAnswer(records(1, 2), {.total = 2, .allTotal = 2});
        QTest::addRow("the profile refused, as the service says") << FakeService::error(503, u"服务维护中"_s) << goodPage << u"服务维护中"_s;
        QTest::addRow("the page refused, as the service says") << profileAnswer() << FakeService::error(500, u"消息服务繁忙"_s) << u"消息服务繁忙"_s;
        // The profile's "data" is a number, which gives no message worth showing, so the general
        // text appears instead of a parser's complaint.
        QTest::addRow("a malformed answer, in plain words") << FakeService::json(200, {{u"data"_s, 5}}) << goodPage << u"操作失败，请稍后重试"_s;
    }

    void loadFailureShowsTheErrorView()
    {
        QFETCH(FakeService::Answer, profile);
        QFETCH(FakeService::Answer, page);
        QFETCH(QString, text);
        MessageCenterFixture fx;
        fx.f.service.script("GET", Routes::me, profile);
        fx.f.service.script("GET", Routes::messages, page);
        fx.f.service.script("GET", Routes::stream, FakeService::stream());
        HomePageState &state = fx.create();
        // Connected before the event loop first runs, so that a notice sent during the load would
        // be counted.
        QSignalSpy noticed(&state, &HomePageState::noticeRequested);

        QTRY_COMPARE(state.view(), HomePageState::View::Error);
        QCOMPARE(state.loadErrorText(), text);
        // A failed load is told by the error view alone; a notice as well would say it twice.
        QCOMPARE(noticed.count(), 0);
        // The stream is opened whether or not the load succeeded.
        QTRY_COMPARE(fx.requestsTo(Routes::stream), 1);
    }

    void aFailedReloadKeepsTheEarlierContent()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 3), {.total = 3, .allTotal = 3, .unreadTotal = 3});
        // The second load gets this refusal and the third the page after it.
        fx.f.service.script("GET", Routes::messages, FakeService::error(500, u"消息服务繁忙"_s));
        fx.f.service.script("GET", Routes::messages, pageAnswer(records(4, 4), {.total = 1, .allTotal = 4, .unreadTotal = 1}));
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        QSignalSpy views(&state, &HomePageState::viewChanged);

        awaitTask(state.load());
        QCOMPARE(state.view(), HomePageState::View::Error);
        // The failed load replaces neither the rows nor the counters, which is what lets the retry
        // bring them back at once.
        QCOMPARE(idsOf(*state.inbox()->messages()), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE(state.inbox()->total(), 3);

        // The retry clears the error at once: the earlier content is back before the answer.
        QCoro::Task<bool> retry = state.load();
        QCOMPARE(state.view(), HomePageState::View::Ready);
        awaitTask(std::move(retry));
        QCOMPARE(idsOf(*state.inbox()->messages()), QStringList{u"4"_s});
        QCOMPARE(state.inbox()->allTotal(), 4);
        // One change to Error and one back to Ready when the retry starts. The retry's answer
        // arrives in the Ready view and changes nothing there.
        QCOMPARE(views.count(), 2);
    }

    void aStalePageIsDropped()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 2), {.total = 2, .allTotal = 9});
        FakeService::Answer stale = pageAnswer(records(10, 11), {.total = 2, .allTotal = 9});
        // The older load's answer is held so that it arrives after that of the newer one.
        stale.held = true;
        fx.f.service.script("GET", Routes::messages, stale);
        fx.f.service.script("GET", Routes::messages, pageAnswer(records(20, 20), {.total = 1, .allTotal = 9}));
        HomePageState &state = fx.create();
        QVERIFY(fx.start());

        QCoro::Task<bool> older = state.load();
        // The older request must have taken the held answer before the filter load starts;
        // otherwise the two loads could take each other's pages.
        QTRY_COMPARE(fx.requestsTo(Routes::messages), 2);
        state.draft()->setQueryText(u"周报"_s);
        awaitTask(state.applyTextFilters());
        QCOMPARE(idsOf(*state.inbox()->messages()), QStringList{u"20"_s});

        fx.f.service.releaseHeld();
        // The older task still has to run to its end. It finishes without touching the rows, the
        // total or the view that the newer load has set.
        awaitTask(std::move(older));
        QCOMPARE(idsOf(*state.inbox()->messages()), QStringList{u"20"_s});
        QCOMPARE(state.inbox()->total(), 1);
        QCOMPARE(state.view(), HomePageState::View::Ready);
    }

    void loadMoreAppendsOnlyNewRecords()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 20), {.page = 1, .total = 45, .allTotal = 50, .unreadTotal = 7});
        // Two arrivals pushed 19 and 20 onto page 2; 21 comes twice within the page.
        QList<QJsonObject> second = records(19, 21);
        // The page now reads 19, 20, 21, 21, 22, 23. The first two are already in the list and the
        // second 21 repeats the one before it, so 21, 22 and 23 are added and the list grows from
        // 20 to 23.
        second.append(messageRecord(u"21"_s));
        second.append(records(22, 23));
        fx.f.service.script("GET", Routes::messages, pageAnswer(second, {.page = 2, .total = 46, .allTotal = 51, .unreadTotal = 8}));
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        // Text in the draft is not a filter until it is applied, and the last check of this test
        // relies on it.
        state.draft()->setQueryText(u"typed, not applied"_s);
        QSignalSpy inserted(state.inbox()->messages(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(state.inbox()->messages(), &QAbstractItemModel::modelReset);

        awaitTask(state.loadMore());

        QStringList expected;
        for (int id = 1; id <= 23; ++id) {
            expected.append(QString::number(id));
        }
        QCOMPARE(idsOf(*state.inbox()->messages()), expected);
        QCOMPARE(state.inbox()->page(), 2);
        // The counters come from the newest page even where they differ from the first one's,
        // since messages have arrived in between.
        QCOMPARE(state.inbox()->total(), 46);
        QCOMPARE(state.inbox()->allTotal(), 51);
        QCOMPARE(state.inbox()->unreadTotal(), 8);
        QVERIFY(!state.inbox()->isLoadingMore());
        // The new rows go in as one insertion and without a reset, so a view can keep its scroll
        // position.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);
        // The next page is asked for with the applied filters, not the typed text.
        QCOMPARE(lastQuery(fx.f.service), (QueryItems{{u"page"_s, u"2"_s}, {u"page_size"_s, u"20"_s}}));
    }

    void loadMoreDoesNothing_data()
    {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("whileLoadingMore");

        QTest::addRow("all loaded") << 20 << 20 << false;
        // The total can fall below the number of loaded rows, here 19 against 20. A test for
        // equality alone would then go on asking for pages.
        QTest::addRow("more loaded than the total") << 20 << 19 << false;
        QTest::addRow("while a load-more runs") << 20 << 45 << true;
    }

    void loadMoreDoesNothing()
    {
        QFETCH(int, loaded);
        QFETCH(int, total);
        QFETCH(bool, whileLoadingMore);
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, loaded), {.total = total, .allTotal = total});
        FakeService::Answer next = pageAnswer(records(21, 22), {.page = 2, .total = total, .allTotal = total});
        // Holds the running load-more open; in the other two rows no request should ever reach
        // this answer.
        next.held = true;
        fx.f.service.script("GET", Routes::messages, next);
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        // Keeps the first task alive beyond the block that starts it, so that it can be awaited at
        // the end.
        std::optional<QCoro::Task<>> running;
        if (whileLoadingMore) {
            running.emplace(state.loadMore());
            // The flag is set before loadMore() first waits, so a second call is turned away even
            // before the request has gone out.
            QVERIFY(state.inbox()->isLoadingMore());
            QTRY_COMPARE(fx.requestsTo(Routes::messages), 2);
        }
        // Counted after the first load-more has arrived, so one number serves all rows: the call
        // below must not raise it.
        const int sent = fx.requestsTo(Routes::messages);

        awaitTask(state.loadMore());
        QTest::qWait(50);
        QCOMPARE(fx.requestsTo(Routes::messages), sent);
        QCOMPARE(state.inbox()->messages()->count(), loaded);
        fx.f.service.releaseHeld();
        if (running) {
            awaitTask(std::move(*running));
            // The running load-more was not disturbed by the refused call: its two records join
            // the 20 loaded ones.
            QCOMPARE(state.inbox()->messages()->count(), 22);
        }
    }

    void aFilterChangeOutrunsARunningLoadMore()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 20), {.total = 45, .allTotal = 45, .unreadTotal = 45});
        FakeService::Answer next = pageAnswer(records(21, 40), {.page = 2, .total = 45, .allTotal = 45, .unreadTotal = 45});
        // The second page stays on its way while the filter replaces the list it was meant to
        // extend.
        next.held = true;
        fx.f.service.script("GET", Routes::messages, next);
        fx.f.service.script("GET", Routes::messages, pageAnswer(records(90, 91), {.total = 2, .allTotal = 45, .unreadTotal = 45}));
        HomePageState &state = fx.create();
        QVERIFY(fx.start());

        QCoro::Task<> more = state.loadMore();
        // Makes sure the held answer belongs to the load-more and the next one to the filter's
        // load.
        QTRY_COMPARE(fx.requestsTo(Routes::messages), 2);
        QCoro::Task<> filter = state.setUnreadFilter(true);
        // Usable again as soon as the new load has started.
        QVERIFY(!state.inbox()->isLoadingMore());
        awaitTask(std::move(filter));
        QCOMPARE(idsOf(*state.inbox()->messages()), (QStringList{u"90"_s, u"91"_s}));

        // Created only now, so it sees just what the overtaken load-more does when it ends. It
        // must leave the flag alone, because by then the flag may belong to a newer load-more.
        QSignalSpy loadingMore(state.inbox(), &Inbox::loadingMoreChanged);
        fx.f.service.releaseHeld();
        awaitTask(std::move(more));
        QCOMPARE(idsOf(*state.inbox()->messages()), (QStringList{u"90"_s, u"91"_s}));
        // The page number and the total still describe the filtered list; taking them from the
        // late page would make the next load-more skip a page.
        QCOMPARE(state.inbox()->page(), 1);
        QCOMPARE(state.inbox()->total(), 2);
        QCOMPARE(loadingMore.count(), 0);
    }

    void loadMoreFailureIsANotice_data()
    {
        QTest::addColumn<FakeService::Answer>("answer");
        QTest::addColumn<QString>("notice");

        QTest::addRow("the service's message") << FakeService::error(500, u"消息服务繁忙"_s) << u"error: 消息服务繁忙"_s;
        QTest::addRow("a malformed page, in plain words") << FakeService::json(200, {{u"data"_s, 1}}) << u"error: 操作失败，请稍后重试"_s;
    }

    void loadMoreFailureIsANotice()
    {
        QFETCH(FakeService::Answer, answer);
        QFETCH(QString, notice);
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 20), {.total = 45, .allTotal = 45});
        fx.f.service.script("GET", Routes::messages, answer);
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        Notices notices(&state);

        awaitTask(state.loadMore());
        QCOMPARE(notices.texts(), QStringList{notice});
        QVERIFY(!state.inbox()->isLoadingMore());
        QCOMPARE(state.inbox()->messages()->count(), 20);
        // The page number does not move on failure, so the next attempt asks for page 2 again, and
        // the 20 rows and the view stay as they were.
        QCOMPARE(state.inbox()->page(), 1);
        QCOMPARE(state.view(), HomePageState::View::Ready);
    }

    // The operation column is a small language read by the test: "level:" followed by a level that
    // may be empty, "unread:" with true or false, "texts" to apply the typed texts, and "clear".
    // The "sent" column holds the query items expected after page and page size, in the order they
    // are sent.
    void filterOperations_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<QueryItems>("sent");

        const QueryItems none;
        QTest::addRow("level unchanged") << QString() << QString() << u"level:"_s << false << none;
        QTest::addRow("unread unchanged") << QString() << QString() << u"unread:false"_s << false << none;
        QTest::addRow("texts unchanged") << QString() << QString() << u"texts"_s << false << none;
        // Texts are trimmed before they are compared with the applied filters, so blanks alone are
        // no change and load nothing.
        QTest::addRow("texts of spaces count as empty") << u"   "_s << u"\t"_s << u"texts"_s << false << none;
        QTest::addRow("level unchanged, spaces typed") << u"  "_s << QString() << u"level:"_s << false << none;
        QTest::addRow("texts applied trimmed") << u" 周报 "_s << u" 日历"_s << u"texts"_s << true << QueryItems{{u"q"_s, u"周报"_s}, {u"source"_s, u"日历"_s}};
        QTest::addRow("the level also applies the edited texts")
            << u"周报"_s << u"日历"_s << u"level:error"_s << true << QueryItems{{u"q"_s, u"周报"_s}, {u"source"_s, u"日历"_s}, {u"level"_s, u"error"_s}};
        QTest::addRow("unread also applies the edited texts")
            << u"周报"_s << QString() << u"unread:true"_s << true << QueryItems{{u"unread_only"_s, u"true"_s}, {u"q"_s, u"周报"_s}};
        // Whether to load depends on all filters together. The level is still empty, but the typed
        // text differs from the applied one, so the operation counts as a change.
        QTest::addRow("the same level with an edited text is a change") << u"周报"_s << QString() << u"level:"_s << true << QueryItems{{u"q"_s, u"周报"_s}};
        // Clearing loads even when no filter was set, so it also works as a refresh.
        QTest::addRow("clearing always loads") << QString() << QString() << u"clear"_s << true << none;
    }

    void filterOperations()
    {
        QFETCH(QString, query);
        QFETCH(QString, source);
        QFETCH(QString, operation);
        QFETCH(bool, requested);
        QFETCH(QueryItems, sent);
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 2), {.total = 2, .allTotal = 2});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        state.draft()->setQueryText(query);
        state.draft()->setSourceText(source);

        if (operation.startsWith(u"level:"_s)) {
            // "level:" is six characters long, so "level:error" gives "error" and "level:" gives
            // the empty level, which stands for no level filter.
            awaitTask(state.setLevelFilter(operation.mid(6)));
        } else if (operation.startsWith(u"unread:"_s)) {
            awaitTask(state.setUnreadFilter(operation.endsWith(u"true"_s)));
        } else if (operation == u"texts"_s) {
            awaitTask(state.applyTextFilters());
        } else {
            awaitTask(state.clearFilters());
        }

        // The first load accounts for one request on each route. A changed filter runs a whole
        // load, which asks for the profile again as well as for the page.
        QCOMPARE(fx.requestsTo(Routes::messages), requested ? 2 : 1);
        QCOMPARE(fx.requestsTo(Routes::me), requested ? 2 : 1);
        if (requested) {
            QCOMPARE(lastQuery(fx.f.service), (QueryItems{{u"page"_s, u"1"_s}, {u"page_size"_s, u"20"_s}} + sent));
        }
    }

    void filtersActiveAndClearing()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 2), {.total = 2, .allTotal = 2});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        QVERIFY(!state.inbox()->filtersActive());
        QVERIFY(!state.draft()->moreFiltersMarked());

        // Typed source text marks the more-filters button before it is applied.
        state.draft()->setSourceText(u" 日历 "_s);
        QVERIFY(state.draft()->moreFiltersMarked());
        // filtersActive() speaks of the applied filters and moreFiltersMarked() here of typed
        // text, so the two differ until the next operation applies the draft.
        QVERIFY(!state.inbox()->filtersActive());
        awaitTask(state.setLevelFilter(u"warning"_s));
        // Setting the level has applied the typed source too, without its outer spaces.
        QCOMPARE(state.inbox()->filters().source, u"日历"_s);
        QCOMPARE(state.inbox()->levelFilter(), u"warning"_s);
        QVERIFY(state.inbox()->filtersActive());
        awaitTask(state.setUnreadFilter(true));
        QVERIFY(state.inbox()->unreadOnly());

        awaitTask(state.clearFilters());
        // Clearing empties the typed texts along with the applied filters. If the draft were left
        // filled, the next filter operation would bring the old texts back.
        QCOMPARE(state.draft()->queryText(), QString());
        QCOMPARE(state.draft()->sourceText(), QString());
        QCOMPARE(state.inbox()->levelFilter(), QString());
        QVERIFY(!state.inbox()->unreadOnly());
        QVERIFY(!state.inbox()->filtersActive());
        QVERIFY(!state.draft()->moreFiltersMarked());
        QCOMPARE(lastQuery(fx.f.service), (QueryItems{{u"page"_s, u"1"_s}, {u"page_size"_s, u"20"_s}}));
    }

    void openingAnUnreadMessageMarksItAfterTheService()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({messageRecord(u"1"_s), messageRecord(u"2"_s, false, {{u"level"_s, u"error"_s}, {u"extra"_s, 7}})},
                          {.total = 2, .allTotal = 5, .unreadTotal = 2});
        FakeService::Answer confirmed = FakeService::json(200, {});
        // Holding the confirmation makes the time between the request and the change visible.
        confirmed.held = true;
        fx.f.service.script("POST", Routes::read(u"2"_s), confirmed);
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        QSignalSpy dialogs(&state, &HomePageState::messageDialogRequested);
        QSignalSpy changed(state.inbox()->messages(), &QAbstractItemModel::dataChanged);

        QCoro::Task<> opening = state.openMessage(state.inbox()->messages()->at(1));
        QTRY_COMPARE(fx.requestsTo(Routes::read(u"2"_s)), 1);
        // Nothing changes before the service has confirmed.
        QVERIFY(state.inbox()->messages()->at(1).isUnread());
        QCOMPARE(dialogs.count(), 0);
        fx.f.service.releaseHeld();
        awaitTask(std::move(opening));

        const QJsonObject marked = state.inbox()->messages()->at(1).record();
        // The mark made here is local time with milliseconds and no zone: 2026-03-01T08:00:00.000
        // matches, while the service's form 2026-03-01T08:00:00Z does not.
        static const QRegularExpression localStamp(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"_s);
        QVERIFY2(localStamp.match(marked.value(u"read_at"_s).toString()).hasMatch(), qPrintable(marked.value(u"read_at"_s).toString()));
        // Marking adds to the record as received, so members the client does not know survive.
        QCOMPARE(marked.value(u"extra"_s), QJsonValue(7));
        QVERIFY(!state.inbox()->messages()->at(1).isUnread());
        // One row is reported as changed, instead of the list being rebuilt.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(state.inbox()->unreadTotal(), 1);
        // Reading lowers only the unread count, from 2 to 1. The message still belongs to the
        // unfiltered result, so the total stays 2.
        QCOMPARE(state.inbox()->total(), 2);
        QCOMPARE(dialogs.count(), 1);
        const Message dialog = dialogs.at(0).at(0).value<Message>();
        QCOMPARE(dialog.title(), u"标题 2"_s);
        QCOMPARE(dialog.level(), Message::Level::Error);
        QCOMPARE(MessageLevels::lookOf(dialog.level()).label, u"异常通知"_s);
        // The record names no sender and has no body, so the sender falls back to the service's
        // own name and the body is empty.
        QCOMPARE(dialog.senderName(), u"鸣啾啾通知"_s);
        QCOMPARE(dialog.body(), QString());
    }

    void unreadOnlyOpeningRemovesTheRowBeforeTheDialog()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 3), {.total = 3, .allTotal = 9, .unreadTotal = 3});
        fx.f.service.script("POST", Routes::read(u"2"_s), FakeService::json(200, {}));
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        awaitTask(state.setUnreadFilter(true));
        QStringList idsAtDialog;
        int totalAtDialog = -1;
        // The list is read inside the signal, because a check after the task has ended could not
        // tell whether the row went before or after the dialog was asked for.
        connect(&state, &HomePageState::messageDialogRequested, this, [&](const Message &) {
            idsAtDialog = idsOf(*state.inbox()->messages());
            totalAtDialog = state.inbox()->total();
        });
        QSignalSpy dialogs(&state, &HomePageState::messageDialogRequested);

        // The message is taken from the row that this call removes, so the dialog cannot depend on
        // the row still being there.
        awaitTask(state.openMessage(state.inbox()->messages()->at(1)));
        QCOMPARE(idsAtDialog, (QStringList{u"1"_s, u"3"_s}));
        // With the unread filter on, a message just read no longer fits the result, so the total
        // falls from 3 to 2 together with the row.
        QCOMPARE(totalAtDialog, 2);
        QCOMPARE(state.inbox()->unreadTotal(), 2);
        // The dialog still shows the message.
        QCOMPARE(dialogs.at(0).at(0).value<Message>().title(), u"标题 2"_s);
    }

    void openingAReadMessageSendsNothing()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({messageRecord(u"1"_s, true)}, {.total = 1, .allTotal = 1, .unreadTotal = 0});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        QSignalSpy dialogs(&state, &HomePageState::messageDialogRequested);
        // The requests so far are the baseline; the message already carries "read_at", so opening
        // it has nothing to tell the service.
        const int sent = static_cast<int>(fx.f.service.requests().size());

        awaitTask(state.openMessage(state.inbox()->messages()->at(0)));
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(fx.f.service.requests().size(), sent);
    }

    void aFailingReadMarkShowsNoDialog()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage(records(1, 1), {.total = 1, .allTotal = 1, .unreadTotal = 1});
        fx.f.service.script("POST", Routes::read(u"1"_s), FakeService::error(500, u"标记失败"_s));
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        QSignalSpy dialogs(&state, &HomePageState::messageDialogRequested);
        QSignalSpy notices(&state, &HomePageState::noticeRequested);

        // The failure leaves openMessage() as an exception for the caller to handle. The state
        // sends no notice of its own, and since the service has not confirmed, the message stays
        // unread and the count stays 1.
        QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(state.openMessage(state.inbox()->messages()->at(0))));
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(notices.count(), 0);
        QVERIFY(state.inbox()->messages()->at(0).isUnread());
        QCOMPARE(state.inbox()->unreadTotal(), 1);
    }

    void deleteUnconfirmedSendsNothing()
    {
        MessageCenterFixture fx;
        QJsonObject untitled = messageRecord(u"1"_s);
        // messageRecord() adds a title when none is given, so it has to be taken out again
        // afterwards.
        untitled.remove(u"title"_s);
        fx.serveFirstPage({untitled}, {.total = 1, .allTotal = 1, .unreadTotal = 1});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        QSignalSpy asked(&state, &HomePageState::deleteConfirmationRequested);
        // Answered the moment it is asked, as a dialog closed at once would.
        connect(&state, &HomePageState::deleteConfirmationRequested, &state, [&state] { state.answerDeleteConfirmation(false); });

        // The answer comes while the question's signal is still being delivered, before
        // deleteMessage() can begin to wait. It must not be lost, or the task would never end.
        QVERIFY(!awaitTask(state.deleteMessage(state.inbox()->messages()->at(0))));
        QCOMPARE(asked.count(), 1);
        // A message without a title is asked about with a general phrase, so the question never
        // shows an empty name.
        QCOMPARE(asked.at(0).at(0).toString(), u"这条消息"_s);
        QCOMPARE(fx.requestsTo(Routes::message(u"1"_s)), 0);
        QCOMPARE(state.inbox()->messages()->count(), 1);
    }

    void deleteStillAskedWhenTheStateGoesEnds()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({messageRecord(u"1"_s)}, {.total = 1, .allTotal = 1, .unreadTotal = 1});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        QSignalSpy asked(&state, &HomePageState::deleteConfirmationRequested);

        // Signed out elsewhere while the question is open: the screen and its state go unanswered.
        QCoro::Task<bool> deleting = state.deleteMessage(state.inbox()->messages()->at(0));
        QCOMPARE(asked.count(), 1);
        // Destroys the state while the task is still waiting for its answer.
        fx.stop();
        // The waiting task has to be released by the state's end and count as not confirmed.
        // Without that its coroutine would stay suspended for good.
        QTRY_VERIFY(deleting.isReady());
        QVERIFY(!awaitTask(std::move(deleting)));
        QCOMPARE(fx.requestsTo(Routes::message(u"1"_s)), 0);
    }

    void deleteOutcome_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<FakeService::Answer>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QList<int>>("counters"); // total, allTotal, unreadTotal

        // The counters start at 3, 10 and 4. Deleting an unread message lowers all three to 2, 9
        // and 3; a read one was not in the unread count, which stays 4; a refusal changes nothing.
        QTest::addRow("unread, deleted") << false << FakeService::json(200, {}) << true << u"消息已删除，并同步到其他设备"_s << QList<int>{2, 9, 3};
        QTest::addRow("read, deleted") << true << FakeService::json(200, {}) << true << u"消息已删除，并同步到其他设备"_s << QList<int>{2, 9, 4};
        QTest::addRow("refused by the service") << false << FakeService::error(404, u"消息不存在"_s) << false << u"error: 消息不存在"_s << QList<int>{3, 10, 4};
    }

    void deleteOutcome()
    {
        QFETCH(bool, read);
        QFETCH(FakeService::Answer, answer);
        QFETCH(bool, deleted);
        QFETCH(QString, notice);
        QFETCH(QList<int>, counters);
        MessageCenterFixture fx;
        fx.serveFirstPage({messageRecord(u"1"_s), messageRecord(u"2"_s, read), messageRecord(u"3"_s)}, {.total = 3, .allTotal = 10, .unreadTotal = 4});
        fx.f.service.script("DELETE", Routes::message(u"2"_s), answer);
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        QSignalSpy asked(&state, &HomePageState::deleteConfirmationRequested);
        Notices notices(&state);

        QCoro::Task<bool> deleting = state.deleteMessage(state.inbox()->messages()->at(1));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toString(), u"标题 2"_s);
        // Leaves time for a request sent too early to show itself: the deletion may go out only
        // after the answer.
        QTest::qWait(20);
        QCOMPARE(fx.requestsTo(Routes::message(u"2"_s)), 0);
        state.answerDeleteConfirmation(true);

        // The task's result tells the caller whether the message is gone, so a refusal by the
        // service gives false just as an unconfirmed question does.
        QCOMPARE(awaitTask(std::move(deleting)), deleted);
        QCOMPARE(fx.requestsTo(Routes::message(u"2"_s)), 1);
        QCOMPARE(notices.texts(), QStringList{notice});
        QCOMPARE(idsOf(*state.inbox()->messages()), (deleted ? QStringList{u"1"_s, u"3"_s} : QStringList{u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE((QList<int>{state.inbox()->total(), state.inbox()->allTotal(), state.inbox()->unreadTotal()}), counters);
    }

    void copyAccount_data()
    {
        QTest::addColumn<QJsonObject>("profile");
        QTest::addColumn<QString>("copied");

        // The number is kept as text. Going through an integer would drop the two leading zeros.
        QTest::addRow("the number as received") << QJsonObject{{u"account"_s, u"0012345678"_s}} << u"0012345678"_s;
        QTest::addRow("no number: the empty text") << QJsonObject{{u"display_name"_s, u"小鸣"_s}} << QString();
    }

    void copyAccount()
    {
        QFETCH(QJsonObject, profile);
        QFETCH(QString, copied);
        MessageCenterFixture fx;
        fx.f.service.script("GET", Routes::me, profileAnswer(profile));
        // The default counters, page 1 with all totals 0, go with the empty page.
        fx.f.service.script("GET", Routes::messages, pageAnswer({}, {}));
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        Notices notices(&state);

        awaitTask(state.copyAccount());
        QCOMPARE(fx.clipboard.texts, QStringList{copied});
        // The notice is the same for both rows: an account without a number still copies the empty
        // text and reports it as copied.
        QCOMPARE(notices.texts(), QStringList{u"鸣啾啾号已复制"_s});
    }

    void signOutTellsTheServiceAndClearsTheSession()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        fx.f.service.script("POST", Routes::logout, FakeService::json(200, {}));
        HomePageState &state = fx.create();
        QVERIFY(fx.start());

        // signOut() gives back no task to await, so the end of the session is waited for with
        // QTRY_VERIFY.
        state.signOut();
        QTRY_VERIFY(!fx.f.session->isSignedIn());
        QCOMPARE(fx.requestsTo(Routes::logout), 1);
    }

    void sectionChangesLoadNothing()
    {
        MessageCenterFixture fx;
        fx.serveFirstPage({}, {});
        HomePageState &state = fx.create();
        QVERIFY(fx.start());
        QSignalSpy changed(&state, &HomePageState::sectionChanged);
        // Taken after the first load, so any later difference comes from the section changes.
        const int sent = static_cast<int>(fx.f.service.requests().size());

        state.setSection(HomePageState::Section::Account);
        state.setSection(HomePageState::Section::Account);
        QCOMPARE(state.section(), HomePageState::Section::Account);
        // Setting the section that is already shown sends no second signal, which keeps a binding
        // that writes the value back from looping.
        QCOMPARE(changed.count(), 1);
        QTest::qWait(20);
        QCOMPARE(fx.f.service.requests().size(), sent);
    }
};

QTEST_MAIN(HomePageStateTest)
#include "tst_homepagestate.moc"
