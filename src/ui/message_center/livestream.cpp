#include "message_center/livestream.h"

#include "api/apiclient.h"
#include "app/appservices.h"
#include "async/detachedtask.h"
#include "async/ownedcoroutine.h"
#include "async/signalwakeup.h"
#include "logging/failuredescription.h"
#include "logging/logcategories.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Each connection first opens the stream and waits until the service has
// taken it, then reloads the first page, holding what the stream brings
// meanwhile until the reload has landed: a message accepted around the
// reload is in one or the other, never lost.
// The stream is reopened 5 seconds after it fails or ends while the person is
// signed in; a wake from suspend or a returning network reopens it at once,
// since the old connection may be dead without having said so. The old
// stream keeps reading until the reload has landed, so that an event already
// on its way in is not thrown away with it. A reopened stream names the last
// event seen, and a service that keeps its events sends what was missed first.

LiveStream::LiveStream(std::function<QCoro::Task<>()> reload, QObject *parent)
    : QObject(parent)
    , m_reload(std::move(reload))
{
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(reconnectDelay);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { startDetached(connectAndLoad(), "reconnecting the message stream"); });
    m_downTicker.setInterval(std::chrono::seconds(30));
    connect(&m_downTicker, &QTimer::timeout, this, &LiveStream::statusChanged);
}

LiveStream::~LiveStream()
{
    m_reconnectTimer.stop();
    // Drops the listeners and with them the streams' connections.
    m_listener.reset();
    m_retiringListener.reset();
}

void LiveStream::start(AppServices *services)
{
    m_services = services;
    if (services && services->systemResume) {
        connect(services->systemResume, &SystemResume::resumedFromSleep, this, &LiveStream::reconnectNow);
    }
    if (services && services->networkReachability) {
        connect(services->networkReachability, &NetworkReachability::backOnline, this, &LiveStream::reconnectNow);
    }
    if (services && services->notifications) {
        connect(services->notifications, &NotificationService::enabledChanged, this, &LiveStream::statusChanged);
    }
    startDetached(connectAndLoad(), "starting the message center");
}

QCoro::Task<> LiveStream::connectAndLoad()
{
    QPointer<LiveStream> self(this);
    const int generation = ++m_generation;
    const auto current = [&] { return self && generation == m_generation; };
    openStream(generation);
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(streamOpenLimit);
    while (current() && m_settledGeneration < generation && limit.isActive()) {
        SignalWakeup wakeup;
        wakeup.onSignalOrGone(this, &LiveStream::attemptSettled);
        wakeup.on(&limit, &QTimer::timeout);
        co_await wakeup.wait();
    }
    if (!current()) {
        co_return;
    }
    co_await m_reload();
    if (!current()) {
        co_return;
    }
    // The old stream has had the reload's time to hand over what it held.
    m_retiringListener.reset();
    releaseHeld();
}

void LiveStream::releaseHeld()
{
    const QList<MessageEvent> held = m_arrivals.release();
    const auto created = std::count_if(held.cbegin(), held.cend(), [](const MessageEvent &event) { return event.kind() == MessageEvent::Kind::Created; });
    const bool summarise = created > catchUpSummaryAbove;
    QPointer<LiveStream> self(this);
    for (const MessageEvent &event : held) {
        Q_EMIT arrived(event, summarise ? Announce::No : Announce::Yes);
        if (!self) {
            return;
        }
    }
    if (summarise) {
        Q_EMIT caughtUp(int(created));
    }
}

void LiveStream::reconnectNow()
{
    if (!isSignedIn()) {
        return;
    }
    qCDebug(lcUi) << "Woken from suspend or back online: the message stream reconnects now";
    m_reconnectTimer.stop();
    startDetached(connectAndLoad(), "reconnecting the message stream");
}

void LiveStream::openStream(int generation)
{
    // A fresh stream makes a reconnect armed for the old one moot.
    m_reconnectTimer.stop();
    if (m_listener) {
        m_retiringListener = std::move(m_listener);
    }
    m_arrivals.hold();
    ApiClient *api = m_services ? m_services->api : nullptr;
    if (!api) {
        return;
    }
    qCDebug(lcUi) << "Opening the message stream" << (m_arrivals.lastEventId().isEmpty() ? "" : "after the last event seen");
    auto opened = [this, generation] {
        if (generation == m_generation) {
            setLive(true);
            settle(generation);
        }
    };
    m_listener = std::make_unique<OwnedCoroutine>(listen(api->messageEvents(m_arrivals.lastEventId(), opened), generation));
}

OwnedCoroutine LiveStream::listen(QCoro::AsyncGenerator<MessageEvent> events, int generation)
{
    // This frame belongs to m_listener (or m_retiringListener) and goes with
    // the stream object, so it never resumes after that is gone: no guard is
    // needed after its waits.
    try {
        for (auto event = co_await events.begin(); event != events.end(); co_await ++event) {
            if (m_arrivals.admit(*event)) {
                Q_EMIT arrived(*event, Announce::Yes);
            }
        }
        qCDebug(lcUi) << "The message stream ended";
    } catch (...) {
        qCDebug(lcUi).noquote() << "The message stream failed:" << describeFailure(std::current_exception());
    }
    // A stream replaced meanwhile ends without consequence.
    if (generation == m_generation) {
        setLive(false);
        settle(generation);
        scheduleReconnect();
    }
}

void LiveStream::settle(int generation)
{
    m_settledGeneration = std::max(m_settledGeneration, generation);
    Q_EMIT attemptSettled();
}

void LiveStream::scheduleReconnect()
{
    if (!isSignedIn()) {
        qCDebug(lcUi) << "Signed out: the message stream stays closed";
        return;
    }
    if (m_reconnectTimer.isActive()) {
        return;
    }
    qCDebug(lcUi) << "The message stream reconnects in" << reconnectDelay.count() << "s";
    m_reconnectTimer.start();
}

bool LiveStream::isSignedIn() const
{
    return m_services && m_services->session && m_services->session->isSignedIn();
}

void LiveStream::setLive(bool live)
{
    if (live == m_live) {
        return;
    }
    m_live = live;
    if (live) {
        m_downSince = {};
        m_downTicker.stop();
    } else {
        m_downSince = QDateTime::currentDateTimeUtc();
        m_downTicker.start();
    }
    Q_EMIT statusChanged();
}

LiveStream::Status LiveStream::status() const
{
    if (!m_live) {
        return Status::Reconnecting;
    }
    const NotificationService *notifications = m_services ? m_services->notifications : nullptr;
    return notifications && !notifications->isEnabled() ? Status::NotificationsUnavailable : Status::Live;
}

QString LiveStream::title() const
{
    switch (status()) {
    case Status::Live:
        return u"通知服务已开启"_s;
    case Status::Reconnecting:
        return m_downSince.isValid() ? u"正在重新连接"_s : u"正在连接"_s;
    case Status::NotificationsUnavailable:
        return u"桌面通知不可用"_s;
    }
    return {};
}

QString LiveStream::detail() const
{
    switch (status()) {
    case Status::Live:
        return u"新消息将实时送达"_s;
    case Status::Reconnecting: {
        if (!m_downSince.isValid()) {
            return u"正在建立实时连接"_s;
        }
        const qint64 minutes = m_downSince.secsTo(QDateTime::currentDateTimeUtc()) / 60;
        const QString since = minutes < 1 ? u"连接刚刚中断"_s : u"连接已中断 %1 分钟"_s.arg(minutes);
        return since + u"，恢复后补齐消息"_s;
    }
    case Status::NotificationsUnavailable:
        return u"消息列表仍会实时更新"_s;
    }
    return {};
}
