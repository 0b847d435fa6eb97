/*
 * Registers the client with the desktop's notification service, then shows and withdraws
 * notifications through it. Showing first waits in readyToShow() until no registration is in
 * flight, and does nothing if none was accepted. A key identifies each notification: it is hashed
 * into the number and also sent as the payload, so a later withdrawal can derive both again from
 * the message. Recent summaries are remembered with their unread keys, which withdrawMessage()
 * crosses off.
 */
#include "notifications/notificationservice.h"

#include "async/detachedtask.h"
#include "async/signalwakeup.h"
#include "notifications/messagenotification.h"
#include "platform/desktopnotifications.h"
#include "wire/serviceformaterror.h"

#include <QPointer>

using namespace Qt::StringLiterals;

NotificationService::NotificationService(DesktopNotifications *notifications, std::function<void(const QString &activationToken)> onActivate, QObject *parent)
    : QObject(parent)
    , m_notifications(notifications)
    , m_onActivate(std::move(onActivate))
{
}

QCoro::Task<> NotificationService::initialize()
{
    // The payload is not consulted: any click brings the window forward.
    connect(m_notifications, &DesktopNotifications::activated, this, &NotificationService::activate, Qt::UniqueConnection);
    // Connected before registering, so that a service appearing meanwhile is noticed; unique, so
    // that a second initialize() does not double the reactions.
    connect(m_notifications, &DesktopNotifications::serviceAppeared, this, &NotificationService::onServiceAppeared, Qt::UniqueConnection);
    co_await registerApplication();
}

void NotificationService::onServiceAppeared()
{
    if (!m_enabled) {
        startDetached(registerApplication(), "registering with the notification service");
    }
}

QCoro::Task<> NotificationService::registerApplication()
{
    // This object may be destroyed while the call is suspended; its members are touched afterwards
    // only if it still exists.
    QPointer self(this);
    // A count, not a flag: a service that appears during one registration starts a second beside
    // it.
    ++m_registrationsInFlight;
    bool registered = false;
    std::exception_ptr failure;
    try {
        registered = co_await m_notifications->registerApplication();
    } catch (...) {
        // Kept until the count is lowered and the signal is out; otherwise a failed registration
        // would leave the waiting notifications suspended.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    --m_registrationsInFlight;
    if (registered && !m_enabled) {
        m_enabled = true;
        Q_EMIT enabledChanged();
    }
    // Comes after m_enabled is set, because the waiters read it as soon as they resume.
    Q_EMIT registrationSettled();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<bool> NotificationService::readyToShow()
{
    QPointer self(this);
    // Checked again after each wakeup: with two registrations in flight, the first to settle
    // leaves one, and the wait goes on.
    while (self && m_registrationsInFlight > 0) {
        SignalWakeup settled;
        settled.onSignalOrGone(this, &NotificationService::registrationSettled);
        co_await settled.wait();
    }
    co_return self &&m_enabled;
}

QCoro::Task<> NotificationService::showMessage(Message message)
{
    // Also false when this object went away during the wait, so returning leaves its members
    // alone.
    if (!co_await readyToShow()) {
        co_return;
    }
    // Checked only once notifications are on; while they are off, a malformed message is dropped
    // without an exception.
    if (const QString member = MessageNotification::malformation(message); !member.isEmpty()) {
        throw ServiceFormatError(u"\"%1\" is not a text"_s.arg(member));
    }
    const QString key = MessageNotification::key(message);
    DesktopNotification notification{
        .number = notificationId(key),
        .title = MessageNotification::sender(message) + u" · "_s + MessageNotification::title(message),
        .body = message.body(),
        .payload = key,
    };
    co_await m_notifications->show(std::move(notification));
}

QCoro::Task<> NotificationService::showSummary(QList<Message> messages, QString key)
{
    if (messages.isEmpty() || !co_await readyToShow()) {
        co_return;
    }
    ShownSummary summary{.key = key, .unread = {}};
    for (const Message &message : std::as_const(messages)) {
        summary.unread.insert(MessageNotification::key(message));
    }
    m_summaries.append(std::move(summary));
    // The 21st summary pushes out the oldest, which is then no longer withdrawn from here.
    if (m_summaries.size() > followedSummaries) {
        m_summaries.removeFirst();
    }
    // The initializers run in order, so the number is computed before the payload moves the key
    // away.
    DesktopNotification notification{
        .number = notificationId(key),
        .title = u"%1 条新消息"_s.arg(messages.size()),
        .body = QString(),
        .payload = std::move(key),
    };
    co_await m_notifications->show(std::move(notification));
}

QCoro::Task<> NotificationService::withdrawMessage(Message message)
{
    // Nothing was shown while notifications were off.
    if (!m_enabled) {
        co_return;
    }
    const QString key = MessageNotification::key(message);
    QStringList allRead;
    for (auto summary = m_summaries.begin(); summary != m_summaries.end();) {
        // remove() is true only if the key was there. With a and b unread, withdrawing a leaves b;
        // withdrawing b then empties the set and the summary goes.
        if (summary->unread.remove(key) && summary->unread.isEmpty()) {
            allRead.append(summary->key);
            summary = m_summaries.erase(summary);
        } else {
            ++summary;
        }
    }
    // The list is fully updated before the first suspension, so no iterator into it lives across
    // one; the loop below uses only local copies.
    QPointer self(this);
    co_await m_notifications->withdraw(notificationId(key), key);
    for (const QString &summary : std::as_const(allRead)) {
        if (!self) {
            co_return;
        }
        co_await m_notifications->withdraw(notificationId(summary), summary);
    }
}

QCoro::Task<> NotificationService::showNotice(QString key, QString text)
{
    if (!co_await readyToShow()) {
        co_return;
    }
    DesktopNotification notification{
        .number = notificationId(key),
        .title = std::move(text),
        .body = QString(),
        .payload = std::move(key),
    };
    co_await m_notifications->show(std::move(notification));
}

quint32 NotificationService::notificationId(const QString &text)
{
    quint32 hash = 2166136261u;
    for (const QChar unit : text) {
        // For "a" the single step gives 0xE40C292C, which the mask turns into 0x640C292C.
        hash = ((hash ^ unit.unicode()) * 16777619u) & 0x7FFFFFFFu;
    }
    return hash;
}

void NotificationService::activate(const QString & /*payload*/, const QString &activationToken)
{
    // Calling an empty std::function would throw.
    if (m_onActivate) {
        m_onActivate(activationToken);
    }
}
