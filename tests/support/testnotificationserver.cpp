/*
 * Answers notification calls on a D-Bus connection and keeps what arrived in public lists for the
 * test to read. The constructor exports this object's slots and signals, so an emitted signal goes
 * out on the bus.
 */
#include "testnotificationserver.h"

using namespace Qt::StringLiterals;

namespace
{
const QString serviceName = u"org.freedesktop.Notifications"_s;
const QString objectPath = u"/org/freedesktop/Notifications"_s;
}

TestNotificationServer::TestNotificationServer(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // The object comes before the name, so whoever sees the name appear finds the object already
    // there.
    m_serving
        = m_bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) && m_bus.registerService(serviceName);
}

TestNotificationServer::~TestNotificationServer()
{
    m_bus.unregisterService(serviceName);
    m_bus.unregisterObject(objectPath);
}

// Qt replies with the return value first and then the reference parameters in order.
QString TestNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = u"tovana tests"_s;
    version = u"1"_s;
    specVersion = u"1.2"_s;
    return u"test notification server"_s;
}

QStringList TestNotificationServer::GetCapabilities()
{
    return capabilities;
}

uint TestNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary, const QString &body,
                                    const QStringList &actions, const QVariantMap &hints, int expireTimeout)
{
    if (failsNotify) {
        // The error is the whole reply: Qt does not send the 0 returned after it. A refused call
        // is not recorded either.
        sendErrorReply(QDBusError::Failed, u"refused"_s);
        return 0;
    }
    received.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    // A replacement keeps its id and leaves the counter alone: new, new, replacing 1, new answers
    // 1, 2, 1, 3.
    return replacesId != 0 ? replacesId : ++m_lastId;
}

void TestNotificationServer::CloseNotification(uint id)
{
    closedByClient.append(id);
    // Reason 3 is a close the client asked for, unlike the 2 of dismiss().
    Q_EMIT NotificationClosed(id, 3);
}
