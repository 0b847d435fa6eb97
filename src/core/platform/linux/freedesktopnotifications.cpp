/*
 * Shows popups through the session bus's notification service and turns the signals it sends back
 * into activations. show() does nothing until registerApplication() has succeeded once. At most
 * one show() per payload has Notify calls on the way: meanwhile, further show() and withdraw()
 * calls for that payload only leave a note in m_inFlight or m_withdrawnInFlight, which the running
 * one works off as replies arrive. The ids it learns go into two hashes that mirror each other,
 * and the slots use them to tell which payload a signal concerns.
 */
#include "platform/linux/freedesktopnotifications.h"

#include "logging/logcategories.h"
#include "platform/activationtoken.h"

#include <QCoroDBusPendingReply>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace
{
const QString serviceName = u"org.freedesktop.Notifications"_s;
const QString objectPath = u"/org/freedesktop/Notifications"_s;
const QString interfaceName = u"org.freedesktop.Notifications"_s;

const QString applicationName = u"鸣啾啾"_s;
// The Icon= and the name of the installed desktop entry.
const QString applicationIcon = u"tovana"_s;
const QString desktopEntry = u"com.mingjiujiu.Tovana"_s;
// Offered in notifyCall() and compared in onActionInvoked(): both must use the same key, or clicks
// are dropped.
const QString defaultAction = u"default"_s;

QDBusMessage methodCall(const QString &method)
{
    return QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
}
}

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : DesktopNotifications(parent)
    , m_bus(std::move(bus))
    , m_serviceWatcher(serviceName, m_bus, QDBusServiceWatcher::WatchForRegistration)
{
    // Once registered, restarts of the service are not announced; before that, the signal gives
    // the chance to call registerApplication() again.
    connect(&m_serviceWatcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (!m_registered) {
            qCInfo(lcNotifications) << "the notification service has started";
            Q_EMIT serviceAppeared();
        }
    });
}

QCoro::Task<bool> FreedesktopNotifications::registerApplication()
{
    if (!m_bus.isConnected()) {
        qCInfo(lcNotifications) << "no session bus:" << m_bus.lastError().message();
        co_return false;
    }
    // The object may be destroyed while a call is awaited, so each resumption checks this before
    // it touches a member.
    QPointer self(this);
    const QDBusPendingReply<QString, QString, QString, QString> information = m_bus.asyncCall(methodCall(u"GetServerInformation"_s), callTimeoutMs);
    co_await information;
    if (!self) {
        co_return false;
    }
    if (information.isError()) {
        qCInfo(lcNotifications) << "no notification service:" << information.error().message();
        co_return false;
    }
    qCDebug(lcNotifications) << "notification service" << information.argumentAt<0>() << information.argumentAt<2>();

    const QDBusPendingReply<QStringList> capabilities = m_bus.asyncCall(methodCall(u"GetCapabilities"_s), callTimeoutMs);
    co_await capabilities;
    if (!self) {
        co_return false;
    }
    if (capabilities.isError()) {
        qCInfo(lcNotifications) << "notification service capabilities unknown:" << capabilities.error().message();
        co_return false;
    }
    m_bodyMarkup = capabilities.value().contains(u"body-markup"_s);

    // Only the owner of the service name may report clicks and closings.
    if (!m_registered) {
        m_bus.connect(serviceName, objectPath, interfaceName, u"ActivationToken"_s, this, SLOT(onActivationToken(uint, QString)));
        m_bus.connect(serviceName, objectPath, interfaceName, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(serviceName, objectPath, interfaceName, u"NotificationClosed"_s, this, SLOT(onNotificationClosed(uint, uint)));
    }
    m_registered = true;
    co_return true;
}

QCoro::Task<> FreedesktopNotifications::show(DesktopNotification notification)
{
    if (!m_registered) {
        co_return;
    }
    const QString payload = notification.payload;
    if (const auto inFlight = m_inFlight.find(payload); inFlight != m_inFlight.end()) {
        // Without the id of that call's popup this one would open a second one.
        *inFlight = std::move(notification);
        // The newer show() overrules an earlier withdraw(): the popup is wanted again and must not
        // be closed after the reply.
        m_withdrawnInFlight.remove(payload);
        co_return;
    }
    // Entered before the first co_await, so that a call arriving meanwhile finds it; the empty
    // value means nothing is queued.
    m_inFlight.insert(payload, std::nullopt);

    QPointer self(this);
    std::optional<DesktopNotification> next = std::move(notification);
    // If B and then C arrive while A's call is out, C overwrites B in the slot. The reply says 7,
    // remember() stores it, and the next round sends C as a replacement for 7; B is never sent.
    // The exchange empties the slot but keeps its key, so the payload still counts as in flight
    // during that round.
    while (next) {
        const QDBusPendingReply<uint> reply = m_bus.asyncCall(notifyCall(*next), callTimeoutMs);
        co_await reply;
        if (!self) {
            co_return;
        }
        if (reply.isError()) {
            // Left in place, these entries would make later notifications for the payload queue
            // behind a call that has ended.
            m_inFlight.remove(payload);
            m_withdrawnInFlight.remove(payload);
            qCWarning(lcNotifications) << "Notify failed:" << reply.error().name() << reply.error().message();
            throw DesktopNotificationError(reply.error().message());
        }
        remember(payload, reply.value());
        next = std::exchange(m_inFlight[payload], std::nullopt);
    }
    m_inFlight.remove(payload);
    if (m_withdrawnInFlight.remove(payload)) {
        // Nothing suspends between remember() and here, so the payload has its id.
        const quint32 id = m_idByPayload.value(payload);
        forget(id);
        co_await close(id);
    }
}

QCoro::Task<> FreedesktopNotifications::withdraw(quint32 /*number*/, QString payload)
{
    if (const auto inFlight = m_inFlight.find(payload); inFlight != m_inFlight.end()) {
        // An update queued behind that call is dropped with it.
        inFlight->reset();
        // The running show() closes the popup after its reply; this task ends before that.
        m_withdrawnInFlight.insert(payload);
        co_return;
    }
    const auto id = m_idByPayload.constFind(payload);
    if (id == m_idByPayload.cend()) {
        co_return;
    }
    // Forgotten at once: a notification for the payload from now on opens a popup of its own.
    const quint32 closing = *id;
    forget(closing);
    co_await close(closing);
}

QCoro::Task<> FreedesktopNotifications::close(quint32 id)
{
    QDBusMessage call = methodCall(u"CloseNotification"_s);
    call << id;
    const QDBusPendingReply<> reply = m_bus.asyncCall(call, callTimeoutMs);
    co_await reply;
    // The popup may have closed meanwhile; nothing else waits for this.
    if (reply.isError()) {
        qCInfo(lcNotifications) << "CloseNotification failed:" << reply.error().name() << reply.error().message();
    }
}

QDBusMessage FreedesktopNotifications::notifyCall(const DesktopNotification &notification) const
{
    // Senders outside the client write the body; a server that reads markup
    // must show it as it is.
    QDBusMessage call = methodCall(u"Notify"_s);
    // The id is 0 for a payload without a popup, which opens a new one; otherwise the known popup
    // is replaced. With markup on, a body "a < b" goes out as "a &lt; b". The argument types make
    // up the call's D-Bus signature, so types and order matter; -1 leaves the expiry to the
    // service.
    call << applicationName << m_idByPayload.value(notification.payload, 0) << applicationIcon << notification.title
         << (m_bodyMarkup ? notification.body.toHtmlEscaped() : notification.body) << QStringList{defaultAction, u"打开鸣啾啾"_s}
         << QVariantMap{{u"desktop-entry"_s, desktopEntry}} << qint32(-1);
    return call;
}

// Keeps the two hashes inverse to each other. If the payload had 7 and the service now answers 9,
// the entries under 7 go, so a late close signal for 7 cannot remove the new one.
void FreedesktopNotifications::remember(const QString &payload, quint32 id)
{
    if (const auto previous = m_idByPayload.find(payload); previous != m_idByPayload.end()) {
        m_payloadById.remove(*previous);
        m_activationTokenById.remove(*previous);
    }
    // The id may still stand for another payload; left there, withdrawing that one would close
    // this popup.
    if (const auto reused = m_payloadById.find(id); reused != m_payloadById.end()) {
        m_idByPayload.remove(*reused);
    }
    m_idByPayload.insert(payload, id);
    m_payloadById.insert(id, payload);
}

void FreedesktopNotifications::onActivationToken(uint id, const QString &token)
{
    // Only for a popup of ours, and one token each: what the service sends
    // here stays bounded by the popups on screen.
    if (!m_payloadById.contains(id)) {
        return;
    }
    if (!ActivationToken::isWellFormed(token)) {
        qCDebug(lcNotifications) << "the notification service sent a malformed activation token; the click goes without it";
        return;
    }
    m_activationTokenById.insert(id, token);
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    // A token belongs to the one action it was sent ahead of.
    const QString activationToken = m_activationTokenById.take(id);
    if (actionKey != defaultAction) {
        return;
    }
    // Ids of popups not shown from here, or already forgotten, find no payload and are ignored.
    if (const auto payload = m_payloadById.constFind(id); payload != m_payloadById.cend()) {
        Q_EMIT activated(*payload, activationToken);
    }
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint /*reason*/)
{
    forget(id);
}

void FreedesktopNotifications::forget(quint32 id)
{
    m_activationTokenById.remove(id);
    if (const auto payload = m_payloadById.find(id); payload != m_payloadById.end()) {
        m_idByPayload.remove(*payload);
        m_payloadById.erase(payload);
    }
}
