#pragma once

#include "api/message.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>

class DesktopNotifications;

// Raises a desktop notification for each new message and brings the window
// forward when the person clicks one. Until the system's notification service
// accepted the registration, it raises nothing; a service that starts later
// is registered with then. Nothing waits for the registration but the
// notifications themselves: one asked for while it runs waits for its answer.
class NotificationService : public QObject
{
    Q_OBJECT

public:
    // `onActivate` gets the activation token that came with the click, empty when none did.
    NotificationService(DesktopNotifications *notifications, std::function<void(const QString &activationToken)> onActivate, QObject *parent = nullptr);

    QCoro::Task<> initialize();
    // Throws ServiceFormatError, before anything is shown, when "source_name",
    // "title", "id" or "body" is there but not a text.
    QCoro::Task<> showMessage(Message message);
    // One notification for new messages that came at once (a catch-up after
    // the connection was down), in place of one for each. `key` tells it from
    // other summaries, which it never replaces.
    QCoro::Task<> showSummary(QList<Message> messages, QString key);
    // The message needs no attention any more (read or deleted, here or on
    // another device): its notification goes, and a summary goes once every
    // message it counted has gone this way.
    QCoro::Task<> withdrawMessage(Message message);
    // A notification of the client itself, not of a message, with `text` as
    // its title; `key` tells it from others. A click shows the window.
    QCoro::Task<> showNotice(QString key, QString text);

    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    // A registration is under way; its answer is not in yet.
    [[nodiscard]] bool isRegistering() const { return m_registrationsInFlight > 0; }

    // 32-bit FNV-1a over the UTF-16 code units, kept to 31 bits after every step:
    // the same message id always gives the same number.
    [[nodiscard]] static quint32 notificationId(const QString &text);
    // How many summaries are followed until their messages are all read; an
    // older one stays until the person dismisses it.
    static constexpr qsizetype followedSummaries = 20;

Q_SIGNALS:
    void enabledChanged();
    void registrationSettled();

private:
    // True once no registration is in flight and one was accepted.
    QCoro::Task<bool> readyToShow();
    void activate(const QString &payload, const QString &activationToken);
    void onServiceAppeared();
    QCoro::Task<> registerApplication();

    // A summary on screen and the keys of its messages not yet read.
    struct ShownSummary {
        QString key;
        QSet<QString> unread;
    };

    DesktopNotifications *m_notifications;
    std::function<void(const QString &activationToken)> m_onActivate;
    bool m_enabled = false;
    int m_registrationsInFlight = 0;
    QList<ShownSummary> m_summaries; // oldest first
};
