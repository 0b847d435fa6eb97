#include "api/apiclient.h"
#include "app/appservices.h"
#include "awaittask.h"
#include "chaosproxy.h"
#include "fakeplatform.h"
#include "localservice.h"
#include "message_center/homepagestate.h"
#include "notifications/notificationservice.h"
#include "session/session.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
constexpr int messagesSent = 200;
constexpr auto sendEvery = std::chrono::milliseconds(150);
constexpr quint32 seed = 20261216;

// One signed-in client of the demo account: its session and service client.
struct Client {
    MemoryCredentialStore store;
    MemoryPreferencesStore preferences;
    FakeClock clock;
    std::unique_ptr<Session> session;
    std::unique_ptr<ApiClient> api;

    bool signIn(const QUrl &baseUrl)
    {
        session = awaitTask(Session::load(&store, &preferences, &clock));
        api = std::make_unique<ApiClient>(session.get(), baseUrl);
        awaitTask(api->login(ApiClient::LoginMode::SignIn, u"demo"_s, u"tovana-demo-2024"_s));
        return session->isSignedIn();
    }
};

QStringList idsOf(const QList<Message> &messages)
{
    QStringList ids;
    for (const Message &message : messages) {
        ids.append(message.id());
    }
    return ids;
}
}

// The message center against the real service through a proxy that cuts,
// stalls and refuses its connections while messages keep coming and the
// machine wakes: nothing is lost, nothing is announced twice.
class StreamChaosTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyMessageArrivesOnceThroughCutsStallsAndWakes()
    {
        LocalService service;
        QVERIFY(service.start());
        ChaosProxy proxy(quint16(service.baseUrl().port()));
        QVERIFY(proxy.listen());
        QUrl proxied = service.baseUrl();
        proxied.setPort(proxy.port());

        Client client;
        QVERIFY(client.signIn(proxied));
        // A short heartbeat period, so that a stall outlasts the silence limit within the run.
        client.api->setHeartbeatPeriod(std::chrono::seconds(2));
        FakeDesktopNotifications desktop;
        NotificationService notifications(&desktop, [](const QString &) {});
        awaitTask(notifications.initialize());
        FakeSystemResume resume;
        FakeNetworkReachability network;
        AppServices services;
        services.api = client.api.get();
        services.session = client.session.get();
        services.notifications = &notifications;
        services.systemResume = &resume;
        services.networkReachability = &network;
        HomePageState state;
        state.setServices(&services);
        state.componentComplete();
        QTRY_COMPARE_WITH_TIMEOUT(state.liveStream()->status(), LiveStream::Status::Live, 10000);
        QTRY_VERIFY(!state.inbox()->isLoading());

        // The sender goes to the service directly, past the proxy.
        QNetworkAccessManager sender;
        QStringList accepted;
        int answered = 0;
        QTimer sending;
        sending.setInterval(sendEvery);
        int sent = 0;
        connect(&sending, &QTimer::timeout, this, [&] {
            if (sent == messagesSent) {
                sending.stop();
                return;
            }
            QNetworkRequest request(QUrl(service.baseUrl().toString() + u"/api/v1/notifications"_s));
            request.setRawHeader("Authorization", "Bearer " + service.demoApplication(u"sender_key"_s).toUtf8());
            request.setRawHeader("Content-Type", "application/json");
            const QJsonObject body{{u"account"_s, service.demoAccount(u"account"_s)}, {u"title"_s, u"第 %1 条"_s.arg(++sent)}, {u"body"_s, u"混乱测试"_s}};
            QNetworkReply *reply = sender.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
            connect(reply, &QNetworkReply::finished, this, [&, reply] {
                reply->deleteLater();
                ++answered;
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 201) {
                    accepted.append(QJsonDocument::fromJson(reply->readAll())[u"data"_s][u"id"_s].toString());
                }
            });
        });

        // The misbehaviour, on a schedule drawn from a fixed seed: cuts every
        // 3 to 6 seconds, one stall past the silence limit, three wakes.
        QRandomGenerator random(seed);
        QElapsedTimer clock;
        clock.start();
        qint64 nextCut = 3000 + random.bounded(3000);
        const qint64 stallFrom = 12000;
        const qint64 stallUntil = 20000;
        QList<qint64> wakesAt{6500, 23000, 29000};
        QList<qint64> catchUps;
        sending.start();
        while (answered < messagesSent || clock.elapsed() < 31000) {
            QTest::qWait(50);
            const qint64 now = clock.elapsed();
            proxy.setStalled(now >= stallFrom && now < stallUntil);
            if (now >= nextCut && (now < stallFrom || now >= stallUntil)) {
                proxy.cutAll();
                // Now and then the next attempt is refused too.
                proxy.setRefusing(random.bounded(3) == 0);
                nextCut = now + 3000 + random.bounded(3000);
            } else if (now >= nextCut - 2500) {
                proxy.setRefusing(false);
            }
            if (!wakesAt.isEmpty() && now >= wakesAt.constFirst()) {
                wakesAt.removeFirst();
                QElapsedTimer caughtUp;
                caughtUp.start();
                QSignalSpy refreshing(state.inbox(), &Inbox::loadingChanged);
                resume.wake();
                // Caught up: the new stream is open and its reload has landed.
                if (QTest::qWaitFor([&] { return refreshing.count() >= 2 && !state.inbox()->isLoading(); }, 15000)) {
                    catchUps.append(caughtUp.elapsed());
                }
            }
            QVERIFY2(now < 90000, "the run did not end");
        }
        proxy.setStalled(false);
        proxy.setRefusing(false);
        QCOMPARE(accepted.size(), messagesSent);

        // The truth, from the service directly.
        Client truthReader;
        QVERIFY(truthReader.signIn(service.baseUrl()));
        const MessagePage truth = awaitTask(truthReader.api->messages({}));
        QTRY_VERIFY_WITH_TIMEOUT(idsOf(state.inbox()->messages()->messages()) == idsOf(truth.items) && state.inbox()->allTotal() == truth.allTotal
                                     && state.inbox()->unreadTotal() == truth.unreadTotal,
                                 30000);

        // Every message announced once, on its own or in a summary.
        QTest::qWait(500);
        QHash<QString, int> announced;
        int summarised = 0;
        for (const DesktopNotification &notification : std::as_const(desktop.shown)) {
            if (notification.payload.startsWith(u"tovana:summary:"_s)) {
                summarised += notification.title.section(u' ', 0, 0).toInt();
            } else {
                ++announced[notification.payload];
            }
        }
        const auto twice = std::count_if(announced.cbegin(), announced.cend(), [](int times) { return times > 1; });
        const auto once = std::count_if(accepted.cbegin(), accepted.cend(), [&](const QString &id) { return announced.value(id) == 1; });
        const qsizetype missed = messagesSent - once - summarised;
        std::sort(catchUps.begin(), catchUps.end());
        qInfo().noquote() << u"sent %1, first page and counters as the service's, announced once %2, in summaries %3, twice %4, missed %5; "
                             u"%6 cuts; wake to caught up %7 ms (median of %8)"_s.arg(messagesSent)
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
