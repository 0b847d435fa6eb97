#include "app/tovanaappstate.h"
#include "awaittask.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "session/session.h"
#include "shell/desktopwindow.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Screen = TovanaAppState::Screen;

namespace
{
const QString refreshPath = u"/api/v1/auth/refresh"_s;

QUrl link(const QString &state, const QString &extra = {})
{
    return QUrl(u"mingjiujiu://authorize?client_id=demo&redirect_uri=demoapp://cb&state=%1&code_challenge=c&code_challenge_method=S256%2"_s.arg(state, extra));
}

const QString quickCreate = u"&mode=quick_create&username=amy"_s;

// Runs a test in another local time zone and puts the previous one back.
class LocalZone
{
public:
    explicit LocalZone(const QByteArray &zone)
        : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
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
}

// The root: which screen shows, what links do, and when the session is renewed.
// The tests run with TZ=Asia/Shanghai (UTC+8, no daylight saving).
class TovanaAppStateTest : public QObject
{
    Q_OBJECT

    struct Root {
        MemoryCredentialStore store;
        MemoryPreferencesStore preferences;
        FakeClock clock;
        FakeService service;
        FakeWindowHost windowHost;
        DesktopWindow window{&windowHost};
        FakeLinkReceiver links;
        FakeUrlLauncher launcher;
        std::unique_ptr<Session> session;
        std::unique_ptr<TovanaAppState> state;

        // Signed in when `renewedAt` is given: the pair A1/R1, renewed at that local time.
        explicit Root(const std::optional<QString> &renewedAt = std::nullopt, const QString &now = u"2026-03-10T10:00:00"_s)
        {
            clock.current = QDateTime::fromString(now, Qt::ISODate);
            if (renewedAt) {
                store.entries = {{u"access_token"_s, u"A1"_s}, {u"refresh_token"_s, u"R1"_s}, {u"session_last_renewed_at"_s, *renewedAt}};
            }
            session = awaitTask(Session::load(&store, &preferences, &clock));
        }

        TovanaAppState &start()
        {
            state = std::make_unique<TovanaAppState>(TovanaAppState::Services{session.get(), &links, &window, &launcher, &clock}, service.baseUrl());
            return *state;
        }

        [[nodiscard]] qsizetype refreshes() const { return service.requestsTo(refreshPath).size(); }
    };

    static const inline QString today = u"2026-03-10T08:00:00"_s;
    static const inline QString yesterday = u"2026-03-09T23:59:00"_s;

private Q_SLOTS:
    void screenChoice_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("linkExtra"); // empty: no link; "-" a plain authorize link
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<bool>("pending");
        QTest::addRow("signed out") << false << QString() << Screen::SignIn << false;
        QTest::addRow("signed in") << true << QString() << Screen::MessageCenter << false;
        QTest::addRow("signed out with a request") << false << u"-"_s << Screen::SignIn << true;
        QTest::addRow("signed in with a request") << true << u"-"_s << Screen::Consent << true;
        QTest::addRow("quick create, signed out") << false << quickCreate << Screen::QuickAccount << true;
        QTest::addRow("quick create, signed in") << true << quickCreate << Screen::QuickAccount << true;
    }

    void screenChoice()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, linkExtra);
        QFETCH(Screen, screen);
        QFETCH(bool, pending);
        Root root(signedIn ? std::optional(today) : std::nullopt);
        TovanaAppState &state = root.start();
        if (!linkExtra.isEmpty()) {
            root.links.deliver(link(u"s1"_s, linkExtra == u"-"_s ? QString() : linkExtra));
            QCOMPARE(root.windowHost.calls, QStringList({u"joinTaskbar"_s, u"show"_s, u"focus"_s}));
        }
        QCOMPARE(state.screen(), screen);
        QCOMPARE(state.hasPendingAuthorization(), pending);
    }

    void signingInWithARequestPendingLeadsToConsent()
    {
        Root root;
        TovanaAppState &state = root.start();
        root.links.deliver(link(u"s1"_s));
        QCOMPARE(state.screen(), Screen::SignIn);
        awaitTask(root.session->save(u"A"_s, u"R"_s));
        QCOMPARE(state.screen(), Screen::Consent);
        state.finishAuthorization();
        QCOMPARE(state.screen(), Screen::MessageCenter);
        QVERIFY(!state.hasPendingAuthorization());
    }

    void invalidLinksChangeNothing()
    {
        Root root(today);
        TovanaAppState &state = root.start();
        root.links.deliver(link(u"s1"_s));
        QSignalSpy screenChanged(&state, &TovanaAppState::screenChanged);
        QSignalSpy pendingChanged(&state, &TovanaAppState::pendingRequestChanged);
        root.windowHost.calls.clear();

        root.links.deliver(QUrl(u"mingjiujiu://authorize?client_id=demo&state=s2"_s));
        root.links.deliver(QUrl(u"mingjiujiu://login?x=1"_s));

        QVERIFY(screenChanged.isEmpty());
        QVERIFY(pendingChanged.isEmpty());
        QVERIFY(root.windowHost.calls.isEmpty());
        QCOMPARE(state.pendingRequest()->state(), u"s1"_s);
    }

    void anotherStateMeansAFreshPage()
    {
        Root root(today);
        TovanaAppState &state = root.start();
        root.links.deliver(link(u"s1"_s));
        const QString firstKey = state.screenKey();
        QSignalSpy screenChanged(&state, &TovanaAppState::screenChanged);

        root.links.deliver(link(u"s1"_s));
        QVERIFY(screenChanged.isEmpty());
        root.links.deliver(link(u"s2"_s));
        QCOMPARE(screenChanged.count(), 1);
        QVERIFY(state.screenKey() != firstKey);
        QCOMPARE(state.screen(), Screen::Consent);
    }

    void cancellingOnTheSignInPageDropsTheRequest()
    {
        Root root;
        TovanaAppState &state = root.start();
        root.links.deliver(link(u"s1"_s));
        state.cancelPendingAuthorization();
        QVERIFY(!state.hasPendingAuthorization());
        awaitTask(root.session->save(u"A"_s, u"R"_s));
        QCOMPARE(state.screen(), Screen::MessageCenter);
    }

    void renewsOnceAtStartWhenDueThenAtMidnight()
    {
        Root root(yesterday);
        root.service.script("POST", refreshPath, FakeService::tokens(u"A2"_s, u"R2"_s));
        TovanaAppState &state = root.start();
        QTRY_VERIFY(!state.isRenewing() && state.renewalDueIn());
        QCOMPARE(root.refreshes(), 1);
        QVERIFY(!root.session->needsDailyRenewal());
        // 10:00 now: fourteen hours to the next local midnight.
        QVERIFY(qAbs((*state.renewalDueIn() - 14h).count()) < 1000);
    }

    void noRenewalDueArmsMidnight()
    {
        Root root(today, u"2026-03-10T23:59:30"_s);
        TovanaAppState &state = root.start();
        QCOMPARE(root.refreshes(), 0);
        QVERIFY(qAbs((*state.renewalDueIn() - 30s).count()) < 1000);
    }

    void renewalCheckWaitsForTheStartOfTheNextLocalDay_data()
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

    void renewalCheckWaitsForTheStartOfTheNextLocalDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(int, hours);
        if (!QTimeZone::isTimeZoneIdAvailable(zone)) {
            QSKIP("The system has no data for this time zone");
        }
        const LocalZone localZone(zone);
        Root root(now.left(10) + u"T08:00:00"_s, now);
        TovanaAppState &state = root.start();
        QCOMPARE(root.refreshes(), 0);
        QVERIFY(state.renewalDueIn());
        QVERIFY2(qAbs((*state.renewalDueIn() - std::chrono::hours(hours)).count()) < 1000, qPrintable(u"due in %1 ms"_s.arg(state.renewalDueIn()->count())));
    }

    void renewalWithoutNetworkRetriesIn900Seconds()
    {
        Root root(yesterday);
        root.service.stop();
        TovanaAppState &state = root.start();
        QTRY_VERIFY(!state.isRenewing() && state.renewalDueIn());
        QVERIFY(root.session->isSignedIn());
        QVERIFY(qAbs((*state.renewalDueIn() - 900s).count()) < 1000);
    }

    void refusedRenewalSignsOutAndArmsNothing()
    {
        Root root(yesterday);
        root.service.script("POST", refreshPath, FakeService::error(401, u"revoked"_s));
        TovanaAppState &state = root.start();
        QTRY_COMPARE(state.screen(), Screen::SignIn);
        QTRY_VERIFY(!state.isRenewing());
        QVERIFY(!state.renewalDueIn());
    }

    void overlappingRenewalStartsNoSecondRefresh()
    {
        Root root(yesterday);
        auto held = FakeService::tokens(u"A2"_s, u"R2"_s);
        held.held = true;
        root.service.script("POST", refreshPath, held);
        TovanaAppState &state = root.start();
        QTRY_COMPARE(root.refreshes(), 1);
        QVERIFY(state.isRenewing());

        awaitTask(state.renewSession());
        QVERIFY(state.renewalDueIn());
        QVERIFY(qAbs((*state.renewalDueIn() - 14h).count()) < 1000);

        root.service.releaseHeld();
        QTRY_VERIFY(!state.isRenewing());
        QCOMPARE(root.refreshes(), 1);
    }

    void resumingOnANewDayRenewsAtOnce()
    {
        Root root(today);
        root.service.script("POST", refreshPath, FakeService::tokens(u"A2"_s, u"R2"_s));
        TovanaAppState &state = root.start();
        state.applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(root.refreshes(), 0);

        root.clock.current = root.clock.current.addDays(1);
        state.applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(root.refreshes(), 0);
        state.applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(root.refreshes(), 1);
    }

    void signingOutDisarmsTheRenewal()
    {
        Root root(today);
        TovanaAppState &state = root.start();
        QVERIFY(state.renewalDueIn());
        awaitTask(root.session->clear());
        QVERIFY(!state.renewalDueIn());
        QCOMPARE(state.screen(), Screen::SignIn);
    }

    void desktopWindowOrder()
    {
        FakeWindowHost host;
        DesktopWindow window(&host);
        host.minimized = true;
        window.show();
        window.hide();
        QCOMPARE(host.calls, QStringList({u"joinTaskbar"_s, u"restore"_s, u"show"_s, u"focus"_s, u"skipTaskbar"_s, u"hide"_s}));
    }
};

QTEST_GUILESS_MAIN(TovanaAppStateTest)
#include "tst_tovanaappstate.moc"
