#pragma once

#include <QDBusConnection>
#include <QString>
#include <QTemporaryDir>

// A D-Bus session bus of the test's own: a dbus-daemon that knows no
// activatable services, so nothing of the machine answers on it. It ends with
// this object.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Empty when the daemon could not be started; error() says why.
    [[nodiscard]] QString address() const { return m_address; }
    [[nodiscard]] QString error() const { return m_error; }

    // A connection to the bus under the given name; it closes with the bus.
    [[nodiscard]] QDBusConnection connect(const QString &name);

private:
    QTemporaryDir m_directory;
    QString m_address;
    QString m_error;
    qint64 m_pid = 0;
    QStringList m_connectionNames;
};
