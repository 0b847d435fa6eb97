#include "platform/linux/logindsystemresume.h"

#include "logging/logcategories.h"

#include <QDBusConnection>
#include <QDBusError>

using namespace Qt::StringLiterals;

LogindSystemResume::LogindSystemResume(QObject *parent)
    : SystemResume(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCDebug(lcShell) << "No system bus: wake-ups from suspend go unnoticed";
        return;
    }
    // Subscribing needs no logind yet: the match holds for whenever it starts.
    if (!bus.connect(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, this,
                     SLOT(onPrepareForSleep(bool)))) {
        qCDebug(lcShell) << "Cannot listen for wake-ups from suspend:" << bus.lastError().message();
    }
}

void LogindSystemResume::onPrepareForSleep(bool goingToSleep)
{
    // logind sends the same signal before the sleep (true) and after it (false).
    if (!goingToSleep) {
        qCDebug(lcShell) << "The machine woke from suspend";
        Q_EMIT resumedFromSleep();
    }
}
