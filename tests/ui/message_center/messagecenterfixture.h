#pragma once

#include "api/apiclient.h"
#include "services/appservices.h"
#include "message_center/homepagestate.h"
#include "notifications/notificationservice.h"
#include "signedinfixture.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <optional>

namespace MessageCenterRoutes
{
inline const QString me = QStringLiteral("/api/v1/me");
inline const QString messages = QStringLiteral("/api/v1/messages");
inline const QString stream = QStringLiteral("/api/v1/messages/stream");
inline const QString logout = QStringLiteral("/api/v1/auth/logout");
inline QString read(const QString &id)
{
    return QStringLiteral("/api/v1/messages/%1/read").arg(id);
}
inline QString message(const QString &id)
{
    return QStringLiteral("/api/v1/messages/") + id;
}
}

// One message record; "read" ones carry a "read_at" as the service sends it.
inline QJsonObject messageRecord(const QString &id, bool read = false, const QJsonObject &extra = {})
{
    QJsonObject record = extra;
    record.insert(QStringLiteral("id"), id);
    if (!record.contains(QStringLiteral("title"))) {
        record.insert(QStringLiteral("title"), QStringLiteral("标题 ") + id);
    }
    if (read) {
        record.insert(QStringLiteral("read_at"), QStringLiteral("2026-03-01T08:00:00Z"));
    }
    return record;
}

// Records "1".."n", all unread.
inline QList<QJsonObject> records(int from, int to)
{
    QList<QJsonObject> list;
    for (int id = from; id <= to; ++id) {
        list.append(messageRecord(QString::number(id)));
    }
    return list;
}

struct PageCounters {
    int page = 1;
    int total = 0;
    int allTotal = 0;
    int unreadTotal = 0;
};

// `eventId`: the account's event the page was read at, from a service that says so.
inline FakeService::Answer pageAnswer(const QList<QJsonObject> &items, const PageCounters &counters, std::optional<qint64> eventId = std::nullopt)
{
    QJsonArray data;
    for (const QJsonObject &item : items) {
        data.append(item);
    }
    QJsonObject meta{{QStringLiteral("page"), counters.page},
                     {QStringLiteral("total"), counters.total},
                     {QStringLiteral("all_total"), counters.allTotal},
                     {QStringLiteral("unread_total"), counters.unreadTotal}};
    if (eventId) {
        meta.insert(QStringLiteral("event_id"), QString::number(*eventId));
    }
    return FakeService::json(200, {{QStringLiteral("data"), data}, {QStringLiteral("meta"), meta}});
}

inline QJsonObject defaultProfile()
{
    return {{QStringLiteral("account"), QStringLiteral("1234567890")}, {QStringLiteral("display_name"), QStringLiteral("小鸣")}};
}

inline FakeService::Answer profileAnswer(const QJsonObject &profile = defaultProfile())
{
    return FakeService::json(200, {{QStringLiteral("data"), profile}});
}

inline QByteArray streamEvent(const char *type, const QJsonObject &data)
{
    return "event: " + QByteArray(type) + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

inline QStringList idsOf(const MessageListModel &model)
{
    QStringList ids;
    for (const Message &message : model.messages()) {
        ids.append(message.id());
    }
    return ids;
}

// A message center on a signed-in session against the fake service, with real
// desktop notifications over the fake platform, the fake clipboard and the
// fake wake-ups and network. The state is made as QML makes it: services
// set, then the component completes. Its list model is checked by QAbstractItemModelTester throughout.
struct MessageCenterFixture {
    SignedInFixture f;
    FakeDesktopNotifications desktop;
    NotificationService notifications{&desktop, [](const QString &) {}};
    FakeClipboard clipboard;
    FakeSystemResume systemResume;
    FakeNetworkReachability network;
    AppServices services;
    std::unique_ptr<HomePageState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit MessageCenterFixture(bool signedIn = true)
        : f(signedIn)
    {
        awaitTask(notifications.initialize());
    }

    ~MessageCenterFixture() { stop(); }

    // Scripts the answers of the first load: the profile and one page.
    void serveFirstPage(const QList<QJsonObject> &items, const PageCounters &counters, std::optional<qint64> eventId = std::nullopt)
    {
        f.service.script("GET", MessageCenterRoutes::me, profileAnswer());
        f.service.script("GET", MessageCenterRoutes::messages, pageAnswer(items, counters, eventId));
    }

    // Makes the state without waiting for anything; with `desktopNotifications`
    // in place of the fixture's own when given.
    HomePageState &create(NotificationService *desktopNotifications = nullptr)
    {
        state = std::make_unique<HomePageState>();
        tester = std::make_unique<QAbstractItemModelTester>(state->inbox()->messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        services.api = f.api.get();
        services.session = f.session.get();
        services.notifications = desktopNotifications ? desktopNotifications : &notifications;
        services.clipboard = &clipboard;
        services.systemResume = &systemResume;
        services.networkReachability = &network;
        state->setProperty("services", QVariant::fromValue(&services));
        state->componentComplete();
        return *state;
    }

    // Makes the state unless create() did, and waits until the stream
    // (answered with `stream`) was asked for and the first load is done.
    [[nodiscard]] bool start(const FakeService::Answer &stream = FakeService::stream())
    {
        f.service.script("GET", MessageCenterRoutes::stream, stream);
        if (!state) {
            create();
        }
        return QTest::qWaitFor(
            [this] {
                return !f.service.requestsTo(MessageCenterRoutes::stream).isEmpty() && state->view() != HomePageState::View::Loading
                    && !state->inbox()->isLoading();
            },
            5000);
    }

    void stop()
    {
        tester.reset();
        state.reset();
    }

    [[nodiscard]] int requestsTo(const QString &path) const { return static_cast<int>(f.service.requestsTo(path).size()); }
};
