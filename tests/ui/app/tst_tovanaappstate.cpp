/*
 * Runs the app's root state against fake storage, clock, service, window host and link receiver,
 * and checks which screen it chooses and what a delivered link does. All tests but the last build
 * a Root, which loads the session, and call start() to make the state on top of it. Links then
 * enter through the fake receiver's deliver(), and a sign-in through the session's save(). The
 * outcome is read from the state itself and from the calls and tokens the fake window host
 * recorded. The last test drives DesktopWindow alone.
 */
#include "api/apiclient.h"
#include "services/appservices.h"
#include "app/tovanaappstate.h"
#include "awaittask.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "session/session.h"
#include "shell/desktopwindow.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Screen = TovanaAppState::Screen;

namespace
{
// `extra` lands directly behind the last query value, so it has to start with "&" or it would
// become part of "S256".
QUrl link(const QString &state, const QString &extra = {})
{
    return QUrl(u"mingjiujiu://authorize?client_id=demo&redirect_uri=demoapp://cb&state=%1&code_challenge=c&code_challenge_method=S256%2"_s.arg(state, extra));
}

const QString quickCreate = u"&mode=quick_create&username=amy"_s;

}

// The root: which screen shows and what links do.
class TovanaAppStateTest : public QObject
{
    Q_OBJECT

    struct Root {
        // Members are destroyed in reverse order: the state goes first, then the API client and
        // the session, and last the fakes whose addresses they were given. Keep the fakes on top.
        MemoryCredentialStore store;
        MemoryPreferencesStore preferences;
        FakeClock clock;
        FakeService service;
        FakeWindowHost windowHost;
        DesktopWindow window{&windowHost};
        FakeLinkReceiver links;
        std::unique_ptr<Session> session;
        std::unique_ptr<ApiClient> api;
        AppServices services;
        std::unique_ptr<TovanaAppState> state;

        // Signed in when `renewedAt` is given: the pair A1/R1, renewed at that local time.
        explicit Root(const std::optional<QString> &renewedAt = std::nullopt, const QString &now = u"2026-03-10T10:00:00"_s)
        {
            clock.current = QDateTime::fromString(now, Qt::ISODate);
            if (renewedAt) {
                // Without `renewedAt` the store stays empty, and the session loads as signed out.
                // Entries have to be written before the load below.
                store.entries = {{u"access_token"_s, u"A1"_s}, {u"refresh_token"_s, u"R1"_s}, {u"session_last_renewed_at"_s, *renewedAt}};
            }
            session = awaitTask(Session::load(&store, &preferences, &clock));
        }

        TovanaAppState &start()
        {
            // The client needs the session and the state needs filled services, so this order is
            // fixed. The returned state belongs to the Root.
            api = std::make_unique<ApiClient>(session.get(), service.baseUrl());
            services.session = session.get();
            services.api = api.get();
            state = std::make_unique<TovanaAppState>(&services, &links, &window);
            return *state;
        }
    };

    // Two hours before Root's default clock of 10:00, which the tests expect to load as a
    // signed-in session.
    static const inline QString today = u"2026-03-10T08:00:00"_s;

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
        // Quick create goes ahead of the session: both rows expect QuickAccount, where a plain
        // link gives SignIn or Consent.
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
            // "-" becomes an empty extra, so the link is valid but has no mode. The empty string
            // can't mean that, because it already stands for no link.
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
        // Saving a token pair is the sign-in. No second link is delivered, so the state has to
        // follow the session by itself.
        awaitTask(root.session->save(u"A"_s, u"R"_s));
        QCOMPARE(state.screen(), Screen::Consent);
        state.finishAuthorization();
        QCOMPARE(state.screen(), Screen::MessageCenter);
        QVERIFY(!state.hasPendingAuthorization());
    }

    // The token a later start handed over with its link is the one the window
    // comes forward with, for that link only.
    void linksBringTheWindowForwardWithTheirToken()
    {
        Root root(today);
        root.start();
        root.links.deliver(link(u"s1"_s), u"token-1"_s);
        root.links.deliver(link(u"s2"_s));
        root.links.deliver(QUrl(u"mingjiujiu://login?x=1"_s), u"token-3"_s);
        // Three links give two activations: the second has an empty token, so "token-1" was not
        // reused, and the rejected login link leaves no trace of "token-3".
        QCOMPARE(root.windowHost.activationTokens, (QStringList{u"token-1"_s, QString()}));
    }

    void invalidLinksChangeNothing()
    {
        Root root(today);
        TovanaAppState &state = root.start();
        root.links.deliver(link(u"s1"_s));
        QSignalSpy screenChanged(&state, &TovanaAppState::screenChanged);
        QSignalSpy pendingChanged(&state, &TovanaAppState::pendingRequestChanged);
        // The valid link above has already brought the window forward, so its calls are cleared
        // before the invalid ones arrive.
        root.windowHost.calls.clear();

        // This link lacks the redirect and the code challenge. The next one is not an authorize
        // link at all.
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
        QSignalSpy screenChanged(&state, &TovanaAppState::screenChanged);

        root.links.deliver(link(u"s1"_s));
        QVERIFY(screenChanged.isEmpty());
        root.links.deliver(link(u"s2"_s));
        // The signal fires although screen() is Consent before and after, so a listener can't rely
        // on the value alone to notice the new request.
        QCOMPARE(screenChanged.count(), 1);
        QCOMPARE(state.screen(), Screen::Consent);
    }

    void cancellingOnTheSignInPageDropsTheRequest()
    {
        Root root;
        TovanaAppState &state = root.start();
        root.links.deliver(link(u"s1"_s));
        state.finishAuthorization();
        QVERIFY(!state.hasPendingAuthorization());
        // Signing in afterwards leads to the message center; a request that was merely hidden
        // would bring up Consent here.
        awaitTask(root.session->save(u"A"_s, u"R"_s));
        QCOMPARE(state.screen(), Screen::MessageCenter);
    }

    void desktopWindowOrder()
    {
        FakeWindowHost host;
        DesktopWindow window(&host);
        host.minimized = true;
        window.show();
        window.hide();
        // "restore" appears because the host was minimized, and it comes before "show". Hiding
        // leaves the taskbar first.
        QCOMPARE(host.calls, QStringList({u"joinTaskbar"_s, u"restore"_s, u"show"_s, u"focus"_s, u"skipTaskbar"_s, u"hide"_s}));
    }
};

// No GUI application is created, so tests added here must do without real windows. The include
// below brings in the moc output that Q_OBJECT in a source file needs.
QTEST_GUILESS_MAIN(TovanaAppStateTest)
#include "tst_tovanaappstate.moc"
