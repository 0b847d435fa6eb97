#include "message_center/livestream.h"

#include "api/apiclient.h"
#include "api/eventstreamreader.h"
#include "async/detachedtask.h"
#include "async/ownedcoroutine.h"
#include "logging/failuredescription.h"
#include "logging/logcategories.h"
#include "notifications/notificationservice.h"
#include "platform/networkreachability.h"
#include "platform/systemresume.h"
#include "session/session.h"
#include "session/streamresumepoint.h"

using namespace Qt::StringLiterals;

// Each connection opens the stream and loads the first page at once: the
// page says where in the account's events it was read and the stream where
// it starts, and the inbox joins them there (see Inbox). The stream is
// reopened 5 seconds after it fails or ends while the person is signed in,
// or when the first page of a connection does not come; a wake from suspend
// or a returning network reopens it at once, since the old connection may be
// dead without having said so. The old stream keeps reading until the page
// has landed, so that an event already on its way in is not thrown away with
// it. A reopened stream names the last event handled, and a service that
// keeps its events sends what was missed first.

LiveStream::LiveStream(const Services &services, std::function<QCoro::Task<bool>()> reload, QObject *parent)
    : QObject(parent)
    , m_reload(std::move(reload))
    , m_api(services.api)
    , m_session(services.session)
    , m_notifications(services.notifications)
    , m_resumePoint(services.resumePoint)
    , m_arrivals(services.resumePoint ? services.resumePoint->load() : std::nullopt)
{
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(reconnectDelay);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { startDetached(connectAndLoad(), "reconnecting the message stream"); });
    // A wake and a returning network often come together: one reconnect for both.
    m_reconnectSoon.setSingleShot(true);
    m_reconnectSoon.setInterval(0);
    connect(&m_reconnectSoon, &QTimer::timeout, this, [this] { startDetached(connectAndLoad(), "reconnecting the message stream"); });
    m_downTicker.setInterval(std::chrono::seconds(30));
    connect(&m_downTicker, &QTimer::timeout, this, &LiveStream::statusChanged);
    if (services.systemResume) {
        connect(services.systemResume, &SystemResume::resumedFromSleep, this, &LiveStream::reconnectNow);
    }
    if (services.networkReachability) {
        connect(services.networkReachability, &NetworkReachability::backOnline, this, &LiveStream::reconnectNow);
    }
    if (services.notifications) {
        connect(services.notifications, &NotificationService::enabledChanged, this, &LiveStream::statusChanged);
        connect(services.notifications, &NotificationService::registrationSettled, this, &LiveStream::statusChanged);
    }
}

LiveStream::~LiveStream()
{
    m_reconnectTimer.stop();
    m_reconnectSoon.stop();
    // Drops the listeners and with them the streams' connections.
    m_listener.reset();
    m_retiringListener.reset();
}

void LiveStream::start()
{
    startDetached(connectAndLoad(), "starting the message center");
}

QCoro::Task<> LiveStream::connectAndLoad()
{
    QPointer<LiveStream> self(this);
    const int generation = ++m_generation;
    openStream(generation);
    const bool landed = co_await m_reload();
    if (!self || generation != m_generation) {
        co_return;
    }
    // The old stream has had the page's time to hand over what it held.
    m_retiringListener.reset();
    if (!landed) {
        qCDebug(lcUi) << "The first page did not come: the message stream reconnects";
        breakOff(generation);
    }
}

void LiveStream::reconnectNow()
{
    if (!isSignedIn()) {
        return;
    }
    qCDebug(lcUi) << "Woken from suspend or back online: the message stream reconnects now";
    m_reconnectTimer.stop();
    m_reconnectSoon.start();
}

void LiveStream::openStream(int generation)
{
    // A fresh stream makes a reconnect armed for the old one moot.
    m_reconnectTimer.stop();
    m_reconnectSoon.stop();
    if (m_listener) {
        m_retiringListener = std::move(m_listener);
    }
    if (!m_api) {
        return;
    }
    m_arrivals.streamOpening();
    qCDebug(lcUi) << "Opening the message stream" << (m_arrivals.resumeFrom().isEmpty() ? "" : "after the last event handled");
    auto opened = [this, generation] {
        if (generation == m_generation) {
            setLive(true);
        }
    };
    m_listener = std::make_unique<OwnedCoroutine>(listen(m_api->messageEvents(m_arrivals.resumeFrom(), opened), generation));
}

OwnedCoroutine LiveStream::listen(QCoro::AsyncGenerator<MessageEvent> events, int generation)
{
    // This frame belongs to m_listener (or m_retiringListener) and goes with
    // the stream object, so it never resumes after that is gone: no guard is
    // needed after its waits. What it emits may end this object, though.
    QPointer<LiveStream> self(this);
    try {
        for (auto event = co_await events.begin(); event != events.end(); co_await ++event) {
            const auto source = generation == m_generation ? ArrivalGate::Source::Newest : ArrivalGate::Source::Retiring;
            pass(m_arrivals.admit(*event, source), &*event);
            if (!self) {
                co_return;
            }
        }
        qCDebug(lcUi) << "The message stream ended";
    } catch (const StreamFormatError &error) {
        qCWarning(lcUi) << "The message stream sent an event it could not read:" << error.what();
        // Passed over, so that the next stream does not replay it first again.
        if (const std::optional<qint64> id = StreamPosition::parseId(error.streamId)) {
            qCWarning(lcUi) << "The next stream resumes after event" << *id;
            pass(m_arrivals.passOver(*id), nullptr);
            if (!self) {
                co_return;
            }
        }
    } catch (...) {
        qCDebug(lcUi).noquote() << "The message stream failed:" << describeFailure(std::current_exception());
    }
    // A stream replaced meanwhile ends without consequence. This frame is
    // the listener's own, so the listener stays until it is replaced.
    if (generation == m_generation) {
        setLive(false);
        scheduleReconnect();
    }
}

void LiveStream::pass(const ArrivalGate::Admission &admission, const MessageEvent *event)
{
    QPointer<LiveStream> self(this);
    keepResumePoint();
    if (admission.streamStart) {
        Q_EMIT streamStarted(*admission.streamStart);
    }
    if (event && admission.toList && self) {
        Q_EMIT arrived(*event);
    }
    for (const Message &message : admission.announce) {
        if (!self) {
            return;
        }
        Q_EMIT announced(message);
    }
    if (!admission.summarised.isEmpty() && self) {
        // Each summary its own: one not yet seen is not replaced by the next.
        Q_EMIT caughtUp(admission.summarised, u"tovana:summary:%1"_s.arg(++m_summaries));
    }
}

void LiveStream::keepResumePoint()
{
    if (const std::optional<qint64> handled = m_arrivals.handledId(); m_resumePoint && handled) {
        m_resumePoint->save(*handled);
    }
}

void LiveStream::breakOff(int generation)
{
    if (generation != m_generation) {
        return;
    }
    // Not called from the listener itself, whose frame this would end.
    m_listener.reset();
    setLive(false);
    scheduleReconnect();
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
    return m_session && m_session->isSignedIn();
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
    // A registration still under way may yet succeed.
    return m_notifications && !m_notifications->isEnabled() && !m_notifications->isRegistering() ? Status::NotificationsUnavailable : Status::Live;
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
