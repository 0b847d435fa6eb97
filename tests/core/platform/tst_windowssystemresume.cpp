#include "platform/windows/windowssystemresume.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <cstring>
#include <qt_windows.h>

using namespace Qt::StringLiterals;

// Windows tells every top-level window about power changes with
// WM_POWERBROADCAST; only the automatic resume, sent on every wake-up, counts.
class WindowsSystemResumeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void powerBroadcasts_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("wakeUps");
        QTest::addRow("resume, automatic") << int(PBT_APMRESUMEAUTOMATIC) << 1;
        QTest::addRow("resume, by a person (follows the automatic one)") << int(PBT_APMRESUMESUSPEND) << 0;
        QTest::addRow("going to sleep") << int(PBT_APMSUSPEND) << 0;
        QTest::addRow("power source changed") << int(PBT_APMPOWERSTATUSCHANGE) << 0;
    }

    // As a window of the client receives it: through its window procedure.
    void powerBroadcasts()
    {
        QFETCH(int, event);
        QFETCH(int, wakeUps);
        // Started with -platform windows and a display, so that windows are real.
        QCOMPARE(QGuiApplication::platformName(), u"windows"_s);
        WindowsSystemResume resume;
        QSignalSpy spy(&resume, &SystemResume::resumedFromSleep);
        QWindow window;
        window.create();
        QVERIFY(window.handle());
        SendMessageW(reinterpret_cast<HWND>(window.winId()), WM_POWERBROADCAST, WPARAM(event), 0);
        QCOMPARE(spy.size(), wakeUps);
    }

    // Every top-level window hears the same wake: it is reported once.
    void oneWakeHeardByEveryWindowIsOne()
    {
        WindowsSystemResume resume;
        QSignalSpy spy(&resume, &SystemResume::resumedFromSleep);
        QWindow first;
        QWindow second;
        first.create();
        second.create();
        for (QWindow *window : {&first, &second}) {
            SendMessageW(reinterpret_cast<HWND>(window->winId()), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
        }
        QCOMPARE(spy.size(), 1);
    }

    // Modern Standby may send no resume: the display coming back on after it
    // was off is the wake; dimming and brightening again is not.
    void theDisplayComingBackOnIsAWake_data()
    {
        QTest::addColumn<QList<int>>("states"); // 0 off, 1 on, 2 dimmed
        QTest::addColumn<int>("wakeUps");
        QTest::addRow("off, then on") << QList<int>{0, 1} << 1;
        QTest::addRow("dimmed, then on") << QList<int>{2, 1} << 0;
        QTest::addRow("on without having been off") << QList<int>{1} << 0;
        QTest::addRow("off, on, off, on within moments: one wake") << QList<int>{0, 1, 0, 1} << 1;
    }

    void theDisplayComingBackOnIsAWake()
    {
        QFETCH(QList<int>, states);
        QFETCH(int, wakeUps);
        WindowsSystemResume resume;
        QSignalSpy spy(&resume, &SystemResume::resumedFromSleep);
        QWindow window;
        window.create();
        // GUID_CONSOLE_DISPLAY_STATE, as Windows sends it to a subscribed window.
        constexpr GUID displayState{0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
        for (const int state : states) {
            struct {
                POWERBROADCAST_SETTING head;
                DWORD rest;
            } setting{};
            setting.head.PowerSetting = displayState;
            setting.head.DataLength = sizeof(DWORD);
            const DWORD value = DWORD(state);
            std::memcpy(setting.head.Data, &value, sizeof(value));
            SendMessageW(reinterpret_cast<HWND>(window.winId()), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&setting));
        }
        QCOMPARE(spy.size(), wakeUps);
    }

    // Posted to the process's thread, it arrives through the event queue, once.
    void postedToTheThread()
    {
        WindowsSystemResume resume;
        QSignalSpy spy(&resume, &SystemResume::resumedFromSleep);
        QVERIFY(PostThreadMessageW(GetCurrentThreadId(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0));
        QTRY_COMPARE(spy.size(), 1);
        QTest::qWait(100);
        QCOMPARE(spy.size(), 1);
    }

    // A filter left installed by a listener that is gone would be called on freed memory.
    void aListenerThatIsGoneHearsNothing()
    {
        auto gone = std::make_unique<WindowsSystemResume>();
        gone.reset();
        WindowsSystemResume remaining;
        QSignalSpy spy(&remaining, &SystemResume::resumedFromSleep);
        QVERIFY(PostThreadMessageW(GetCurrentThreadId(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0));
        QTRY_COMPARE(spy.size(), 1);
    }
};

QTEST_MAIN(WindowsSystemResumeTest)
#include "tst_windowssystemresume.moc"
