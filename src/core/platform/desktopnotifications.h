#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <stdexcept>

// One notification as the client raises it. `payload` names what it is about
// (the message id) and comes back with a click; `number` is a stable number
// derived from it, for platforms that identify notifications by number.
struct DesktopNotification {
    quint32 number = 0;
    QString title;
    QString body;
    QString payload;
};

// The system's notification service refused or failed to show a notification.
class DesktopNotificationError : public std::runtime_error
{
public:
    explicit DesktopNotificationError(const QString &what)
        : std::runtime_error(what.toStdString())
    {
    }
};

// The operating system's desktop notifications, behind one interface so that
// each platform brings its own.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // True when the system's notification service is there and answered.
    virtual QCoro::Task<bool> registerApplication() = 0;
    // Throws DesktopNotificationError when the service reports a failure.
    virtual QCoro::Task<> show(DesktopNotification notification) = 0;
    // Takes back what was shown under `number` and `payload`, wherever it
    // still is: its message needs no attention any more. Nothing where the
    // system offers no way to, or nothing of it is left. Failures are the
    // implementation's to log: nobody waits for a notification to go.
    virtual QCoro::Task<> withdraw(quint32 number, QString payload) = 0;

Q_SIGNALS:
    // The person clicked one of the client's notifications. The activation
    // token is the one the notification service gave for that click, empty
    // where it gives none.
    void activated(const QString &payload, const QString &activationToken);
    // The system's notification service started after a registration found
    // none (a session where the client starts before it): registering again
    // may succeed now.
    void serviceAppeared();
};
