#include "platform/windows/windowssystemresume.h"

#include "logging/logcategories.h"

#include <QCoreApplication>
#include <qt_windows.h>

namespace
{
// GUID_CONSOLE_DISPLAY_STATE: its data is 0 (off), 1 (on) or 2 (dimmed).
constexpr GUID consoleDisplayState{0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
}

WindowsSystemResume::WindowsSystemResume(QObject *parent)
    : SystemResume(parent)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_listener.create();
    m_displaySubscription = RegisterPowerSettingNotification(reinterpret_cast<HWND>(m_listener.winId()), &consoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (!m_displaySubscription) {
        qCDebug(lcShell) << "No notice of the display's state:" << GetLastError();
    }
}

WindowsSystemResume::~WindowsSystemResume()
{
    if (m_displaySubscription) {
        UnregisterPowerSettingNotification(static_cast<HPOWERNOTIFY>(m_displaySubscription));
    }
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(this);
    }
}

void WindowsSystemResume::woke()
{
    if (m_lastWake.isValid() && m_lastWake.elapsed() < std::chrono::milliseconds(sameWake).count()) {
        return;
    }
    m_lastWake.start();
    qCDebug(lcShell) << "The machine woke from suspend";
    Q_EMIT resumedFromSleep();
}

bool WindowsSystemResume::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const auto *msg = static_cast<const MSG *>(message);
    // A window's messages reach the filter from its window procedure
    // ("generic"); the queue ("dispatcher") shows posted ones again on their
    // way there, so from the queue only those posted to the thread itself count.
    const bool fromWindow = eventType == "windows_generic_MSG";
    const bool toThread = eventType == "windows_dispatcher_MSG" && msg->hwnd == nullptr;
    if (!(fromWindow || toThread) || msg->message != WM_POWERBROADCAST) {
        return false;
    }
    // PBT_APMRESUMESUSPEND follows only when a person woke the machine: one notice per wake-up.
    if (msg->wParam == PBT_APMRESUMEAUTOMATIC) {
        woke();
    } else if (msg->wParam == PBT_POWERSETTINGCHANGE && msg->lParam) {
        const auto *setting = reinterpret_cast<const POWERBROADCAST_SETTING *>(msg->lParam);
        if (IsEqualGUID(setting->PowerSetting, consoleDisplayState) && setting->DataLength >= sizeof(DWORD)) {
            const DWORD state = *reinterpret_cast<const DWORD *>(setting->Data);
            if (state == 1 && m_displayOff) {
                woke();
            }
            m_displayOff = state == 0;
        }
    }
    return false;
}
