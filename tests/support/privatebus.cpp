/*
 * Runs a dbus-daemon whose configuration and socket lie in a temporary directory. The constructor
 * writes the configuration, starts the daemon and reads its address and pid; a step that fails
 * returns early with the reason in m_error and the address still empty. connect() notes each name,
 * so that the destructor can close those connections before it ends the daemon.
 */
#include "privatebus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>

using namespace Qt::StringLiterals;

namespace
{
// A session bus without <servicedir>: no service of this machine can be started on it.
constexpr auto configuration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

PrivateBus::PrivateBus()
{
    if (!m_directory.isValid()) {
        m_error = m_directory.errorString();
        return;
    }
    const QString configPath = m_directory.filePath(u"bus.conf"_s);
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(QString::fromUtf8(configuration).arg(m_directory.path()).toUtf8()) < 0) {
        m_error = config.errorString();
        return;
    }
    // Flushes the buffered text to disk before the daemon reads the file.
    config.close();

    QProcess daemon;
    daemon.start(u"dbus-daemon"_s, {u"--config-file="_s + configPath, u"--print-address=1"_s, u"--print-pid=1"_s, u"--fork"_s});
    // With --fork the started process exits once the daemon runs in the background, so its end and
    // exit code tell whether the start worked. The daemon itself is known only by the pid it
    // printed.
    if (!daemon.waitForFinished(10000) || daemon.exitStatus() != QProcess::NormalExit || daemon.exitCode() != 0) {
        m_error = u"dbus-daemon did not start: "_s + daemon.errorString() + u' ' + QString::fromLocal8Bit(daemon.readAllStandardError());
        daemon.kill();
        return;
    }
    const QStringList lines = QString::fromLocal8Bit(daemon.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() < 2) {
        m_error = u"dbus-daemon printed no address and pid"_s;
        return;
    }
    m_address = lines.at(0).trimmed();
    m_pid = lines.at(1).trimmed().toLongLong();
}

PrivateBus::~PrivateBus()
{
    for (const QString &name : std::as_const(m_connectionNames)) {
        QDBusConnection::disconnectFromBus(name);
    }
    // The pid stays 0 when the start failed, and kill() with 0 would signal the test's own process
    // group.
    if (m_pid > 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGTERM);
        // The daemon unlinks its socket as it ends; removing the folder meanwhile would race it.
        QDeadlineTimer deadline(1000);
        // Sockets are listed only with QDir::System. The directory itself goes after this body,
        // when m_directory is destroyed.
        const QDir folder(m_directory.path());
        while (!folder.entryList({u"dbus-*"_s}, QDir::System).isEmpty() && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
    }
}

QDBusConnection PrivateBus::connect(const QString &name)
{
    m_connectionNames.append(name);
    // Connection names are shared by the whole process: a name already in use gives back the
    // existing connection.
    return QDBusConnection::connectToBus(m_address, name);
}
