#pragma once

#include "platform/desktopnotifications.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QSet>
#include <optional>

// Desktop notifications over the freedesktop.org protocol
// (org.freedesktop.Notifications on the session bus), as Linux desktops offer them.
// A message id has at most one popup: a later notification for the same payload
// replaces the one still on screen.
class FreedesktopNotifications final : public DesktopNotifications
{
    Q_OBJECT

public:
    // Bounds every call, so that a missing or hung service cannot hold up start-up.
    static constexpr int callTimeoutMs = 3000;

    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    QCoro::Task<bool> registerApplication() override;
    QCoro::Task<> show(DesktopNotification notification) override;
    // Closes the popup of that payload, also one whose Notify call is still on its way.
    QCoro::Task<> withdraw(quint32 number, QString payload) override;

private Q_SLOTS:
    void onActivationToken(uint id, const QString &token);
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint /*reason*/);

private:
    [[nodiscard]] QDBusMessage notifyCall(const DesktopNotification &notification) const;
    void remember(const QString &payload, quint32 id);
    void forget(quint32 id);
    QCoro::Task<> close(quint32 id);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_serviceWatcher;
    bool m_registered = false;
    bool m_bodyMarkup = false;
    QHash<QString, quint32> m_idByPayload;
    QHash<quint32, QString> m_payloadById;
    // The token the service sent ahead of the action invoked on that popup,
    // kept until that action arrives or the popup closes.
    QHash<quint32, QString> m_activationTokenById;
    // Payloads with a Notify call on its way; the value is a newer notification
    // for the same payload that must follow once the call has told its id.
    QHash<QString, std::optional<DesktopNotification>> m_inFlight;
    // Payloads withdrawn while their Notify call was on its way: closed once it has told its id.
    QSet<QString> m_withdrawnInFlight;
};
