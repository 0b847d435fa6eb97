#pragma once

#include "platform/systemresume.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QWindow>
#include <chrono>

// Wake-ups as Windows announces them, seen through a native event filter on
// the application: WM_POWERBROADCAST with PBT_APMRESUMEAUTOMATIC, which every
// top-level window receives on every resume (the main window too while it is
// hidden to the tray), and, for machines with Modern Standby, which may send
// no resume at all, the console display coming back on after it was off (a
// power setting a hidden window of this object subscribes to). Every window
// hears the same wake, so announcements that follow one reported within a
// few seconds are the same wake and are not reported again.
class WindowsSystemResume final : public SystemResume, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit WindowsSystemResume(QObject *parent = nullptr);
    ~WindowsSystemResume() override;

    static constexpr std::chrono::seconds sameWake{10};

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void woke();

    // Subscribed to the display's state; never shown.
    QWindow m_listener;
    void *m_displaySubscription = nullptr;
    bool m_displayOff = false;
    QElapsedTimer m_lastWake;
};
