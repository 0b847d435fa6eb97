#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// One Notify call as the server received it.
struct ReceivedNotification {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

// A desktop notification server of the test's own: owns
// org.freedesktop.Notifications on the given connection, records every Notify
// call and answers it with increasing ids; the test plays the person by
// emitting clicks and closings, and the desktop by emitting activation tokens.
class TestNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit TestNotificationServer(QDBusConnection bus, QObject *parent = nullptr);
    ~TestNotificationServer() override;

    // False when the connection is down or the name is taken.
    [[nodiscard]] bool isServing() const { return m_serving; }

    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    QList<ReceivedNotification> received;
    QList<uint> closedByClient; // every CloseNotification's id, in order
    // Notify answers with an error instead of an id.
    bool failsNotify = false;

    void click(uint id) { Q_EMIT ActionInvoked(id, QStringLiteral("default")); }
    // Reason 2: dismissed by the person.
    void dismiss(uint id) { Q_EMIT NotificationClosed(id, 2); }

public Q_SLOTS:
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);

Q_SIGNALS:
    void ActivationToken(uint id, const QString &activationToken);
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    bool m_serving = false;
    uint m_lastId = 0;
};
