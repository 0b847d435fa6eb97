#include "platform/windowssystemresume.h"

#include "logging/logcategories.h"

#include <QCoreApplication>
#include <qt_windows.h>

WindowsSystemResume::WindowsSystemResume(QObject *parent)
    : SystemResume(parent)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowsSystemResume::~WindowsSystemResume()
{
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(this);
    }
}

bool WindowsSystemResume::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const auto *msg = static_cast<const MSG *>(message);
    // A window's messages reach the filter from its window procedure
    // ("generic"); the queue ("dispatcher") shows posted ones again on their
    // way there, so from the queue only those posted to the thread itself count.
    const bool fromWindow = eventType == "windows_generic_MSG";
    const bool toThread = eventType == "windows_dispatcher_MSG" && msg->hwnd == nullptr;
    // PBT_APMRESUMESUSPEND follows only when a person woke the machine: one notice per wake-up.
    if ((fromWindow || toThread) && msg->message == WM_POWERBROADCAST && msg->wParam == PBT_APMRESUMEAUTOMATIC) {
        qCDebug(lcShell) << "The machine woke from suspend";
        Q_EMIT resumedFromSleep();
    }
    return false;
}
