#include "api/apiclient.h"
#include "services/appservices.h"
#include "awaittask.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "message_center/homepagestate.h"
#include "session/session.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
constexpr int pages = 10;

QJsonObject record(int id)
{
    return {{u"id"_s, u"msg_%1"_s.arg(id)},
            {u"title"_s, u"构建完成 #%1"_s.arg(id)},
            {u"body"_s, u"The nightly build finished in 12 minutes; all 4,213 checks passed. 详情见构建页面。"_s},
            {u"level"_s, u"info"_s},
            {u"source_name"_s, u"ci.example.com"_s},
            {u"created_at"_s, u"2024-05-01T08:30:00+08:00"_s},
            {u"read_at"_s, QJsonValue::Null}};
}

// A signed-in message center holding ten pages, 200 records, loaded from the
// fake service the way the person would: the first page, then nine more.
struct LoadedMessageCenter {
    MemoryCredentialStore store;
    MemoryPreferencesStore preferences;
    FakeClock clock;
    FakeService service;
    std::unique_ptr<Session> session;
    std::unique_ptr<ApiClient> api;
    AppServices services;
    HomePageState state;

    LoadedMessageCenter()
    {
        store.entries = {{u"access_token"_s, u"A1"_s}, {u"refresh_token"_s, u"R1"_s}};
        session = awaitTask(Session::load(&store, &preferences, &clock));
        api = std::make_unique<ApiClient>(session.get(), service.baseUrl());
        service.script("GET", u"/api/v1/me"_s, FakeService::json(200, {{u"data"_s, QJsonObject{{u"account"_s, u"1234567890"_s}}}}));
        for (int page = 1; page <= pages; ++page) {
            QJsonArray items;
            for (int i = 0; i < 20; ++i) {
                items.append(record((page - 1) * 20 + i));
            }
            const QJsonObject meta{{u"page"_s, page}, {u"total"_s, 300}, {u"all_total"_s, 300}, {u"unread_total"_s, 300}};
            service.script("GET", u"/api/v1/messages"_s, FakeService::json(200, {{u"data"_s, items}, {u"meta"_s, meta}}));
        }
        services.api = api.get();
        services.session = session.get();
        state.setServices(&services);
        awaitTask(state.load());
        for (int page = 2; page <= pages; ++page) {
            awaitTask(state.loadMore());
        }
    }
};
}

// The cost of one realtime arrival in a list of 200 records: the state's
// de-duplication, filter test and counters, the list model's row signals, and
// with a ListView attached, the view's reaction. Each arrival is a new message
// that the filters accept, so it is inserted at the top and the oldest record
// is dropped (the 20 × page cap): one insert and one removal, checked below.
// The ListView reacts to the row signals at once; painting happens on a later
// frame and is not part of the figure.
class MessageArrivalBenchmark : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arrival_data()
    {
        QTest::addColumn<bool>("withView");
        QTest::addRow("state and model") << false;
        QTest::addRow("with a ListView") << true;
    }

    void arrival()
    {
        QFETCH(bool, withView);
        LoadedMessageCenter center;
        HomePageState &state = center.state;
        QCOMPARE(state.inbox()->messages()->count(), 200);
        QCOMPARE(state.inbox()->page(), pages);

        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window;
        if (withView) {
            QQmlComponent component(&engine);
            component.setData(R"(
                import QtQuick
                ListView {
                    width: 960; height: 760
                    delegate: Column {
                        required property string title
                        required property string sourceName
                        required property string timeText
                        required property bool unread
                        width: ListView.view.width
                        Text { text: sourceName + " " + timeText }
                        Text { text: title; font.bold: unread }
                    }
                })",
                              QUrl());
            auto *list = qobject_cast<QQuickItem *>(component.create());
            QVERIFY2(list, qPrintable(component.errorString()));
            list->setProperty("model", QVariant::fromValue(state.inbox()->messages()));
            window = std::make_unique<QQuickWindow>();
            window->resize(960, 760);
            list->setParentItem(window->contentItem());
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        }

        QSignalSpy inserted(state.inbox()->messages(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(state.inbox()->messages(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(state.inbox()->messages(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(state.inbox()->messages(), &QAbstractItemModel::modelReset);
        int next = 100000;
        int arrivals = 0;
        QBENCHMARK
        {
            state.onArrival({u"message.created"_s, Message(record(next++))});
            ++arrivals;
        }
        QCOMPARE(state.inbox()->messages()->count(), 200);
        QCOMPARE(inserted.count(), arrivals);
        QCOMPARE(removed.count(), arrivals);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(reset.count(), 0);
    }
};

QTEST_MAIN(MessageArrivalBenchmark)
#include "tst_bench_messagearrival.moc"
