#include "message_center/homepagestate.h"

#include "api/apiclient.h"
#include "async/detachedtask.h"
#include "async/ownedcoroutine.h"
#include "async/signalwakeup.h"
#include "logging/failuredescription.h"
#include "logging/logcategories.h"
#include "notifications/notificationservice.h"
#include "session/session.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// The message center's realtime stream. Each connection first opens the
// stream and waits until the service has taken it, then reloads the first
// page, holding what the stream brings meanwhile until the reload has
// landed: a message accepted around the reload is in one or the other,
// never lost.
// The stream is reopened 5 seconds after it fails or ends while the person is
// signed in; a wake from suspend or a returning network reopens it at once,
// since the old connection may be dead without having said so. The old
// stream keeps reading until the reload has landed, so that an event already
// on its way in is not thrown away with it. A reopened stream names the last
// event seen, and a service that keeps its events sends what was missed first.

void HomePageState::componentComplete()
{
    if (m_systemResume) {
        connect(m_systemResume, &SystemResume::resumedFromSleep, this, &HomePageState::reconnectNow);
    }
    if (m_networkReachability) {
        connect(m_networkReachability, &NetworkReachability::backOnline, this, &HomePageState::reconnectNow);
    }
    if (m_notifications) {
        connect(m_notifications, &NotificationService::enabledChanged, this, &HomePageState::liveStatusChanged);
    }
    startDetached(connectAndLoad(), "starting the message center");
}

QCoro::Task<> HomePageState::connectAndLoad()
{
    QPointer<HomePageState> self(this);
    const int generation = ++m_connectGeneration;
    openStream(generation);
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(streamOpenLimit);
    while (self && generation == m_connectGeneration && m_settledGeneration < generation && limit.isActive()) {
        SignalWakeup wakeup;
        wakeup.on(this, &HomePageState::streamAttemptSettled);
        wakeup.on(this, &QObject::destroyed);
        wakeup.on(&limit, &QTimer::timeout);
        co_await wakeup.wait();
    }
    if (!self || generation != m_connectGeneration) {
        co_return;
    }
    co_await load();
    if (!self || generation != m_connectGeneration) {
        co_return;
    }
    // The old stream has had the reload's time to hand over what it held.
    m_retiringListener.reset();
    const QList<MessageEvent> held = m_arrivals.release();
    const auto created = std::count_if(held.cbegin(), held.cend(), [](const MessageEvent &event) { return event.type == u"message.created"_s; });
    const bool summarise = created > catchUpSummaryAbove;
    for (const MessageEvent &event : held) {
        onMessage(event, summarise ? Announce::No : Announce::Yes);
    }
    if (summarise && m_notifications) {
        startDetached(m_notifications->showSummary(int(created)), "showing a desktop notification");
    }
}

void HomePageState::reconnectNow()
{
    if (!m_session || !m_session->isSignedIn()) {
        return;
    }
    qCDebug(lcUi) << "Woken from suspend or back online: the message stream reconnects now";
    m_reconnectTimer.stop();
    startDetached(connectAndLoad(), "reconnecting the message stream");
}

void HomePageState::openStream(int generation)
{
    // A fresh stream makes a reconnect armed for the old one moot.
    m_reconnectTimer.stop();
    if (m_listener) {
        m_retiringListener = std::move(m_listener);
    }
    m_arrivals.hold();
    if (!m_api) {
        return;
    }
    qCDebug(lcUi) << "Opening the message stream" << (m_arrivals.lastEventId().isEmpty() ? "" : "after the last event seen");
    auto opened = [this, generation] {
        if (generation == m_connectGeneration) {
            setStreamLive(true);
            settleStream(generation);
        }
    };
    m_listener = std::make_unique<OwnedCoroutine>(listen(m_api->messageEvents(m_arrivals.lastEventId(), opened), generation));
}

OwnedCoroutine HomePageState::listen(QCoro::AsyncGenerator<MessageEvent> events, int generation)
{
    // This frame belongs to m_listener (or m_retiringListener) and goes with
    // the state, so it never resumes after the state is gone: no guard is
    // needed after its waits.
    try {
        for (auto event = co_await events.begin(); event != events.end(); co_await ++event) {
            if (m_arrivals.admit(*event)) {
                onMessage(*event, Announce::Yes);
            }
        }
        qCDebug(lcUi) << "The message stream ended";
    } catch (...) {
        qCDebug(lcUi).noquote() << "The message stream failed:" << describeFailure(std::current_exception());
    }
    // A stream replaced meanwhile ends without consequence.
    if (generation == m_connectGeneration) {
        setStreamLive(false);
        settleStream(generation);
        scheduleReconnect();
    }
}

void HomePageState::settleStream(int generation)
{
    m_settledGeneration = std::max(m_settledGeneration, generation);
    Q_EMIT streamAttemptSettled();
}

void HomePageState::scheduleReconnect()
{
    if (!m_session || !m_session->isSignedIn()) {
        qCDebug(lcUi) << "Signed out: the message stream stays closed";
        return;
    }
    if (m_reconnectTimer.isActive()) {
        return;
    }
    qCDebug(lcUi) << "The message stream reconnects in" << reconnectDelay.count() << "s";
    m_reconnectTimer.start();
}

void HomePageState::setStreamLive(bool live)
{
    if (live == m_streamLive) {
        return;
    }
    m_streamLive = live;
    if (live) {
        m_streamDownSince = {};
        m_downTicker.stop();
    } else {
        m_streamDownSince = QDateTime::currentDateTimeUtc();
        m_downTicker.start();
    }
    Q_EMIT liveStatusChanged();
}

HomePageState::LiveStatus HomePageState::liveStatus() const
{
    if (!m_streamLive) {
        return LiveStatus::Reconnecting;
    }
    return m_notifications && !m_notifications->isEnabled() ? LiveStatus::NotificationsUnavailable : LiveStatus::Live;
}

QString HomePageState::liveTitle() const
{
    switch (liveStatus()) {
    case LiveStatus::Live:
        return u"通知服务已开启"_s;
    case LiveStatus::Reconnecting:
        return m_streamDownSince.isValid() ? u"正在重新连接"_s : u"正在连接"_s;
    case LiveStatus::NotificationsUnavailable:
        return u"桌面通知不可用"_s;
    }
    return {};
}

QString HomePageState::liveDetail() const
{
    switch (liveStatus()) {
    case LiveStatus::Live:
        return u"新消息将实时送达"_s;
    case LiveStatus::Reconnecting: {
        if (!m_streamDownSince.isValid()) {
            return u"正在建立实时连接"_s;
        }
        const qint64 minutes = m_streamDownSince.secsTo(QDateTime::currentDateTimeUtc()) / 60;
        const QString since = minutes < 1 ? u"连接刚刚中断"_s : u"连接已中断 %1 分钟"_s.arg(minutes);
        return since + u"，恢复后补齐消息"_s;
    }
    case LiveStatus::NotificationsUnavailable:
        return u"消息列表仍会实时更新"_s;
    }
    return {};
}
