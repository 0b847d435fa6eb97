#include "platform/linux/logindsystemresume.h"
#include "privatebus.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
QDBusMessage prepareForSleep(bool goingToSleep)
{
    QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s);
    signal << goingToSleep;
    return signal;
}
}

// Wake-ups from logind, over a dbus-daemon of the test's own that stands in
// for the system bus, with a stand-in logind owning its name there.
class LogindSystemResumeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsTheWakeUpButNotTheSleep()
    {
        PrivateBus bus;
        QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.error()));
        // Read when the system bus is first used, which is below.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
        QDBusConnection logind = bus.connect(u"logind"_s);
        QVERIFY(logind.registerService(u"org.freedesktop.login1"_s));

        LogindSystemResume resume;
        QSignalSpy woke(&resume, &SystemResume::resumedFromSleep);
        QVERIFY(logind.send(prepareForSleep(true)));
        QTest::qWait(200);
        QCOMPARE(woke.size(), 0);

        QVERIFY(logind.send(prepareForSleep(false)));
        QVERIFY(woke.wait());
        QTest::qWait(100);
        QCOMPARE(woke.size(), 1);
    }
};

QTEST_GUILESS_MAIN(LogindSystemResumeTest)
#include "tst_logindsystemresume.moc"
