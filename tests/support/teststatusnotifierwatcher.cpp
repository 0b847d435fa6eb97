/*
 * Plays the tray's watcher on a bus from a thread of its own. The outer object moves the service
 * to that thread and waits until serve() has connected and claimed the name. A registration is
 * noted there for the D-Bus property, then passed by signal to the outer object, which keeps its
 * own list on its own thread. The destructor goes the other way: stop(), end the thread, delete
 * the service.
 */
#include "teststatusnotifierwatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>

using namespace Qt::StringLiterals;

// The object on the bus. Qt reads IsStatusNotifierHostRegistered through
// introspection, so the properties are exported with it.
class StatusNotifierWatcherService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

public:
    [[nodiscard]] bool isStatusNotifierHostRegistered() const { return true; }
    [[nodiscard]] int protocolVersion() const { return 0; }
    [[nodiscard]] QStringList registeredStatusNotifierItems() const { return m_registered; }

    // On the service's thread.
    bool serve(const QString &address)
    {
        m_connection = QDBusConnection::connectToBus(address, u"test-status-notifier-watcher"_s);
        return m_connection.registerObject(u"/StatusNotifierWatcher"_s, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
            && m_connection.registerService(u"org.kde.StatusNotifierWatcher"_s);
    }

    void stop()
    {
        m_connection.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
        m_connection.unregisterObject(u"/StatusNotifierWatcher"_s);
        QDBusConnection::disconnectFromBus(m_connection.name());
    }

public Q_SLOTS:
    // The argument is a bus name (the item at /StatusNotifierItem) or an
    // object path on the caller's connection.
    void RegisterStatusNotifierItem(const QString &serviceOrPath, const QDBusMessage &message)
    {
        // A path "/Item" from caller ":1.7" gives ":1.7" and "/Item"; a name "org.example.Tray"
        // gives that name and "/StatusNotifierItem". Qt fills in `message` itself; it is no
        // argument of the D-Bus call.
        const bool isPath = serviceOrPath.startsWith(u'/');
        const QString service = isPath ? message.service() : serviceOrPath;
        const QString path = isPath ? serviceOrPath : u"/StatusNotifierItem"_s;
        m_registered.append(service + path);
        Q_EMIT registered(service, path);
    }

    // Accepts the call and ignores it, as the host property is true in any case.
    void RegisterStatusNotifierHost(const QString &) { }

Q_SIGNALS:
    // Stays inside the process, since serve() exports slots and properties but no signals.
    void registered(const QString &service, const QString &path);

private:
    // QDBusConnection has no default constructor; serve() replaces this one.
    QDBusConnection m_connection{QString()};
    QStringList m_registered;
};

TestStatusNotifierWatcher::TestStatusNotifierWatcher(const QString &busAddress, QObject *parent)
    : QObject(parent)
    , m_service(new StatusNotifierWatcherService)
{
    // The service has no parent, because an object with one cannot change threads.
    m_service->moveToThread(&m_thread);
    // Queued onto this object's thread, so the test reads items() without locks.
    connect(m_service, &StatusNotifierWatcherService::registered, this, [this](const QString &service, const QString &path) {
        m_items.append({service, path});
        Q_EMIT itemRegistered();
    });
    m_thread.start();
    // Blocks until serve() is done, so m_serving is settled when the constructor returns. The
    // thread must already run, or the wait would not end.
    QMetaObject::invokeMethod(
        m_service, [this, busAddress] { m_serving = m_service->serve(busAddress); }, Qt::BlockingQueuedConnection);
}

TestStatusNotifierWatcher::~TestStatusNotifierWatcher()
{
    // Must come before quit(): without a running event loop the blocking call would never return.
    QMetaObject::invokeMethod(m_service, [this] { m_service->stop(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_service;
}

#include "teststatusnotifierwatcher.moc"
