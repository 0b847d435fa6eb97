#include "clientstack.h"
#include "fakeservice.h"
#include "session/dailyrenewal.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
const QString refreshPath = u"/api/v1/auth/refresh"_s;

// Runs a test in another local time zone and puts the previous one back.
class LocalZone
{
public:
    explicit LocalZone(const QByteArray &zone)
        : m_previous(qgetenv("TZ"))
    {
#ifndef Q_OS_WIN
        qputenv("TZ", zone);
        tzset();
#else
        Q_UNUSED(zone)
#endif
    }
    ~LocalZone()
    {
        qputenv("TZ", m_previous);
        tzset();
    }
    Q_DISABLE_COPY_MOVE(LocalZone)

private:
    QByteArray m_previous;
};

bool near(std::optional<std::chrono::milliseconds> dueIn, std::chrono::milliseconds expected)
{
    return dueIn && qAbs((*dueIn - expected).count()) < 1000;
}
}

// When the session is renewed: once per local calendar day, driven by start,
// session changes, resume reports and the timer. The tests run with
// TZ=Asia/Shanghai (UTC+8, no daylight saving).
class DailyRenewalTest : public QObject
{
    Q_OBJECT

    struct Setup : ClientStack {
        FakeService service;
        FakeApplicationLifecycle lifecycle;
        FakeSystemResume systemResume;
        std::unique_ptr<DailyRenewal> renewal;

        // Signed in when `renewedAt` is given: the pair A1/R1, renewed at that local time.
        explicit Setup(const std::optional<QString> &renewedAt = std::nullopt, const QString &now = u"2026-03-10T10:00:00"_s)
        {
            clock.current = QDateTime::fromString(now, Qt::ISODate);
            if (renewedAt) {
                store.entries = {{u"access_token"_s, u"A1"_s}, {u"refresh_token"_s, u"R1"_s}, {u"session_last_renewed_at"_s, *renewedAt}};
            }
            open(service.baseUrl());
        }

        DailyRenewal &start()
        {
            ApiClient *client = api.get();
            renewal = std::make_unique<DailyRenewal>(
                session.get(), [client] { return client->refresh(); }, &clock, &lifecycle, &systemResume);
            return *renewal;
        }

        [[nodiscard]] qsizetype refreshes() const { return service.requestsTo(refreshPath).size(); }
    };

    static const inline QString today = u"2026-03-10T08:00:00"_s;
    static const inline QString yesterday = u"2026-03-09T23:59:00"_s;

private Q_SLOTS:
    void renewsOnceAtStartWhenDueThenAtTheNextDay()
    {
        Setup setup(yesterday);
        setup.service.script("POST", refreshPath, FakeService::tokens(u"A2"_s, u"R2"_s));
        DailyRenewal &renewal = setup.start();
        QSignalSpy finished(&renewal, &DailyRenewal::renewalFinished);
        QVERIFY(finished.wait());
        QCOMPARE(finished.constFirst().constFirst().toBool(), true);
        QCOMPARE(setup.refreshes(), 1);
        QVERIFY(!setup.session->needsDailyRenewal());
        // 10:00 now: fourteen hours to the next local day.
        QVERIFY(near(renewal.dueIn(), 14h));
    }

    void noRenewalDueArmsTheNextDay()
    {
        Setup setup(today, u"2026-03-10T23:59:30"_s);
        DailyRenewal &renewal = setup.start();
        QCOMPARE(setup.refreshes(), 0);
        QVERIFY(near(renewal.dueIn(), 30s));
    }

    void checkWaitsForTheStartOfTheNextLocalDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("hours");
        QTest::addRow("ordinary day") << "Asia/Shanghai"_ba << u"2026-03-10T10:00:00"_s << 14;
        // Daylight saving starts at midnight: 00:00 of the next day does not exist, the day begins at 01:00.
        QTest::addRow("next day begins at 01:00") << "America/Santiago"_ba << u"2024-09-07T12:00:00"_s << 12;
        // Clocks go back at midnight: the hour before it comes twice.
        QTest::addRow("an hour repeats before midnight") << "America/Santiago"_ba << u"2024-04-06T12:00:00"_s << 13;
    }

    void checkWaitsForTheStartOfTheNextLocalDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(int, hours);
        if (!QTimeZone::isTimeZoneIdAvailable(zone)) {
            QSKIP("The system has no data for this time zone");
        }
#ifdef Q_OS_WIN
        if (zone != "Asia/Shanghai") {
            QSKIP("Windows' C runtime takes no zone names in TZ: the local zone stays UTC+8");
        }
#endif
        const LocalZone localZone(zone);
        Setup setup(now.left(10) + u"T08:00:00"_s, now);
        DailyRenewal &renewal = setup.start();
        QCOMPARE(setup.refreshes(), 0);
        QVERIFY2(near(renewal.dueIn(), std::chrono::hours(hours)), qPrintable(u"due in %1 ms"_s.arg(renewal.dueIn().value_or(-1ms).count())));
    }

    void renewalWithoutNetworkRetriesIn900Seconds()
    {
        Setup setup(yesterday);
        setup.service.stop();
        DailyRenewal &renewal = setup.start();
        QSignalSpy finished(&renewal, &DailyRenewal::renewalFinished);
        QVERIFY(finished.wait());
        QCOMPARE(finished.constFirst().constFirst().toBool(), false);
        QVERIFY(setup.session->isSignedIn());
        QVERIFY(near(renewal.dueIn(), 900s));
    }

    void refusedRenewalSignsOutAndArmsNothing()
    {
        Setup setup(yesterday);
        setup.service.script("POST", refreshPath, FakeService::error(401, u"revoked"_s));
        DailyRenewal &renewal = setup.start();
        QSignalSpy finished(&renewal, &DailyRenewal::renewalFinished);
        QVERIFY(finished.wait());
        QVERIFY(!setup.session->isSignedIn());
        QVERIFY(!renewal.dueIn());
    }

    void aResumeDuringARenewalStartsNoSecondRefresh()
    {
        Setup setup(yesterday);
        auto held = FakeService::tokens(u"A2"_s, u"R2"_s);
        held.held = true;
        setup.service.script("POST", refreshPath, held);
        DailyRenewal &renewal = setup.start();
        QTRY_COMPARE(setup.refreshes(), 1);
        QVERIFY(renewal.isRenewing());

        setup.lifecycle.resume();
        QVERIFY(near(renewal.dueIn(), 14h));

        QSignalSpy finished(&renewal, &DailyRenewal::renewalFinished);
        setup.service.releaseHeld();
        QVERIFY(finished.wait());
        QCOMPARE(setup.refreshes(), 1);
    }

    // Returning to the client, or the machine waking: suspended, the timer's
    // clock stood still, so the day may have turned without it.
    void resumingOnANewDayRenewsAtOnce_data()
    {
        QTest::addColumn<bool>("fromSleep");
        QTest::addRow("the person comes back") << false;
        QTest::addRow("the machine wakes from suspend") << true;
    }

    void resumingOnANewDayRenewsAtOnce()
    {
        QFETCH(bool, fromSleep);
        Setup setup(today);
        setup.service.script("POST", refreshPath, FakeService::tokens(u"A2"_s, u"R2"_s));
        DailyRenewal &renewal = setup.start();
        const auto resume = [&] { fromSleep ? setup.systemResume.wake() : setup.lifecycle.resume(); };
        resume();
        QCOMPARE(setup.refreshes(), 0);

        setup.clock.current = setup.clock.current.addDays(1);
        QSignalSpy finished(&renewal, &DailyRenewal::renewalFinished);
        resume();
        QVERIFY(finished.wait());
        QCOMPARE(setup.refreshes(), 1);
    }

    // A coarse timer may fire up to half a second early and find nothing due;
    // the check re-armed for the rest must then wait exactly that long: a
    // coarse timer would round it to whole seconds, early again or late.
    void theLastStretchBeforeTheNextDayIsWaitedFor()
    {
        Setup setup(today, u"2026-03-10T23:59:59.700"_s);
        DailyRenewal &renewal = setup.start();
        QVERIFY(near(renewal.dueIn(), 300ms));
        QTest::qWait(200);
        QVERIFY2(renewal.dueIn() && *renewal.dueIn() < 150ms, qPrintable(u"due in %1 ms"_s.arg(renewal.dueIn().value_or(-1ms).count())));

        setup.service.script("POST", refreshPath, FakeService::tokens(u"A2"_s, u"R2"_s));
        setup.clock.current = QDateTime::fromString(u"2026-03-11T00:00:00"_s, Qt::ISODate);
        QSignalSpy finished(&renewal, &DailyRenewal::renewalFinished);
        QVERIFY(finished.wait());
        QCOMPARE(setup.refreshes(), 1);
    }

    void signingOutDisarmsAndSigningInRearms()
    {
        Setup setup(today);
        DailyRenewal &renewal = setup.start();
        QVERIFY(renewal.dueIn());
        awaitTask(setup.session->clear());
        QVERIFY(!renewal.dueIn());
        awaitTask(setup.session->save(u"A3"_s, u"R3"_s));
        QVERIFY(near(renewal.dueIn(), 14h));
        QCOMPARE(setup.refreshes(), 0);
    }
};

QTEST_GUILESS_MAIN(DailyRenewalTest)
#include "tst_dailyrenewal.moc"
