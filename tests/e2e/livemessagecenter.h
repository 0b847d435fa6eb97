#pragma once

#include "api/apiclient.h"
#include "awaittask.h"
#include "chaosproxy.h"
#include "clientstack.h"
#include "fakeplatform.h"
#include "localservice.h"
#include "message_center/homepagestate.h"
#include "notifications/notificationservice.h"
#include "services/appservices.h"
#include "session/session.h"
#include "session/streamresumepoint.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// One signed-in device of the demo account: its session and service client.
struct DemoDevice : ClientStack {
    bool signIn(const QUrl &baseUrl)
    {
        open(baseUrl);
        awaitTask(api->login(ApiClient::LoginMode::SignIn, QStringLiteral("demo"), QStringLiteral("tovana-demo-2024")));
        return session->isSignedIn();
    }
};

// The message center of a signed-in device, as the client runs it: real
// notifications over the fake desktop, fake wake-ups and network, and the
// stream's resume point in the device's preferences. Made anew by start(),
// ended by stop(), as a person quits and starts the client again.
struct LiveMessageCenter {
    DemoDevice device;
    FakeDesktopNotifications desktop;
    NotificationService notifications{&desktop, [](const QString &) {}};
    // What the message center raises its notifications through: the fake
    // desktop's, unless a test brings a real one before signIn().
    NotificationService *raisedThrough = &notifications;
    FakeSystemResume resume;
    FakeNetworkReachability network;
    std::unique_ptr<StreamResumePoint> resumePoint;
    AppServices services;
    std::unique_ptr<HomePageState> state;

    bool signIn(const QUrl &baseUrl)
    {
        awaitTask(raisedThrough->initialize());
        return device.signIn(baseUrl);
    }

    // True once the stream is live and the first page has landed.
    bool start(int timeoutMs = 10000)
    {
        resumePoint = std::make_unique<StreamResumePoint>(&device.preferences, device.session.get());
        services.api = device.api.get();
        services.session = device.session.get();
        services.notifications = raisedThrough;
        services.systemResume = &resume;
        services.networkReachability = &network;
        services.streamResumePoint = resumePoint.get();
        state = std::make_unique<HomePageState>();
        state->setServices(&services);
        state->componentComplete();
        return QTest::qWaitFor([this] { return state->liveStream()->status() == LiveStream::Status::Live && !state->inbox()->isLoading(); }, timeoutMs);
    }

    void stop()
    {
        state.reset();
        resumePoint.reset();
    }

    [[nodiscard]] Inbox &inbox() const { return *state->inbox(); }
};

// The service's own view of the account: the first page and the counters
// under the same filters as the inbox.
struct ServiceTruth {
    DemoDevice reader;

    bool signIn(const QUrl &baseUrl) { return reader.signIn(baseUrl); }

    [[nodiscard]] MessagePage firstPage(const Inbox &inbox)
    {
        const MessageFilters &filters = inbox.filters();
        return awaitTask(reader.api->messages({.level = filters.level, .search = filters.query, .source = filters.source, .unreadOnly = filters.unreadOnly}));
    }

    // What differs between the inbox's first page and counters and the
    // service's; empty when they agree.
    [[nodiscard]] QString differences(const Inbox &inbox)
    {
        const MessagePage truth = firstPage(inbox);
        QStringList shown;
        for (int row = 0; row < std::min<int>(inbox.list().count(), 20); ++row) {
            const Message &message = inbox.list().at(row);
            shown.append(message.id() + (message.isUnread() ? QStringLiteral("*") : QString()));
        }
        QStringList expected;
        for (const Message &message : truth.items) {
            expected.append(message.id() + (message.isUnread() ? QStringLiteral("*") : QString()));
        }
        QStringList differences;
        if (shown != expected) {
            differences.append(QStringLiteral("rows %1, the service's %2").arg(shown.join(u' '), expected.join(u' ')));
        }
        const auto counter = [&](const char *name, int mine, int theirs) {
            if (mine != theirs) {
                differences.append(QStringLiteral("%1 %2, the service's %3").arg(QString::fromLatin1(name)).arg(mine).arg(theirs));
            }
        };
        counter("total", inbox.total(), truth.total);
        counter("all", inbox.allTotal(), truth.allTotal);
        counter("unread", inbox.unreadTotal(), truth.unreadTotal);
        return differences.join(QStringLiteral("; "));
    }
};

// Sends messages to the demo account as the demo application, past any proxy.
struct DemoSender {
    explicit DemoSender(const LocalService &service)
        : service(service)
    {
    }

    const LocalService &service;
    QNetworkAccessManager network;

    // The new message's id; empty when the service did not take it.
    QString send(const QString &title, const QString &level = QStringLiteral("info"))
    {
        QNetworkRequest request(QUrl(service.baseUrl().toString() + QStringLiteral("/api/v1/notifications")));
        request.setRawHeader("Authorization", "Bearer " + service.demoApplication(QStringLiteral("sender_key")).toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        const QJsonObject body{
            {QStringLiteral("account"), service.demoAccount(QStringLiteral("account"))}, {QStringLiteral("title"), title}, {QStringLiteral("level"), level}};
        std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000)) {
            return {};
        }
        return QJsonDocument::fromJson(reply->readAll())[QStringLiteral("data")][QStringLiteral("id")].toString();
    }
};

// Everything a live-inbox test runs: the service with its demo account, the
// client (through a misbehaving proxy when asked), the service's own view and
// a sender, all signed in. Made by start().
struct LiveInboxWorld {
    LocalService service;
    std::unique_ptr<ChaosProxy> proxy;
    LiveMessageCenter client;
    ServiceTruth truth;
    std::unique_ptr<DemoSender> sender;

    enum class Route { Direct, ThroughProxy };

    [[nodiscard]] bool start(Route route = Route::Direct)
    {
        if (!service.start()) {
            return false;
        }
        QUrl clientUrl = service.baseUrl();
        if (route == Route::ThroughProxy) {
            proxy = std::make_unique<ChaosProxy>(quint16(service.baseUrl().port()));
            if (!proxy->listen()) {
                return false;
            }
            clientUrl.setPort(proxy->port());
        }
        sender = std::make_unique<DemoSender>(service);
        return client.signIn(clientUrl) && truth.signIn(service.baseUrl());
    }
};
