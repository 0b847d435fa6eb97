/*
 * Starts a ClientStartup on fake platform services and a fake server, and moves it between screens
 * by changing what it reacts to: links arriving, the session being saved or cleared, an
 * authorization ending. One test visits four screens, resizes the window on each and finally
 * checks that no QML warning was collected. The other starts signed in and counts the sign-in page
 * states after each sign-out. Warning capture is switched on once, before either client exists.
 */
#include "services/appservices.h"
#include "app/startup.h"
#include "app/tovanaappstate.h"
#include "awaittask.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "pendingevents.h"
#include "qmlwarnings.h"
#include "session/session.h"
#include "sign_in/authpagestate.h"

#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Qt::Literals::StringLiterals;

// Starts the client's window with in-memory platform services, walks through
// every root screen at the narrowest and the default size, and fails on any
// QML error or warning.
class QmlLoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Both calls come before the first client, so warnings from the very first load are
        // collected too.
        configureApplication();
        QmlWarnings::capture();
    }

    // The client of each test goes with its scope, while its loads still wait on the service.
    void cleanup() { deliverPendingEvents(); }

    void everyScreenLoadsCleanly()
    {
        // Locals are destroyed in reverse order, so the client goes before the service and the
        // link receiver it was given.
        FakeService service;
        FakeLinkReceiver links;
        ClientStartup client(fakePlatformServices(&links), service.baseUrl());
        QVERIFY(client.showWindow());
        awaitTask(client.run(std::nullopt));
        TovanaAppState *state = client.appState();
        QVERIFY(state);
        auto *window = qobject_cast<QQuickWindow *>(client.engine().rootObjects().constFirst());
        QCOMPARE(window->size(), QSize(1280, 760));
        QCOMPARE(window->minimumSize(), QSize(360, 560));
        QCOMPARE(window->title(), u"鸣啾啾"_s);
        QCOMPARE(window->color(), QColor::fromRgba(0xFFF4F7F5));

        const auto settle = [&] {
            // 919 and 920 are one pixel apart, so a layout that switches at 920 is loaded on both
            // sides. The last size is the default, where the next screen then starts.
            for (const QSize size : {QSize(360, 560), QSize(919, 760), QSize(920, 760), QSize(1280, 760)}) {
                window->resize(size);
                QTest::qWait(50);
            }
        };
        // %1 takes the state and %2 any extra parameters; passing both to one arg() call fills
        // them in a single pass.
        const QString request = u"mingjiujiu://authorize?client_id=demo&redirect_uri=demoapp://cb&state=%1&code_challenge=c&code_challenge_method=S256%2"_s;

        settle();
        QCOMPARE(state->screen(), TovanaAppState::Screen::SignIn);
        links.deliver(QUrl(request.arg(u"s1"_s, QString())));
        settle();
        // The link that arrived while signed out is still waiting, so signing in leads to Consent
        // and not to MessageCenter.
        awaitTask(state->services()->session->save(u"A"_s, u"R"_s));
        QCOMPARE(state->screen(), TovanaAppState::Screen::Consent);
        settle();
        // The first request is still open here; the new link takes over the screen.
        links.deliver(QUrl(request.arg(u"s2"_s, u"&mode=quick_create&username=amy"_s)));
        QCOMPARE(state->screen(), TovanaAppState::Screen::QuickAccount);
        settle();
        // Finishing once is enough to reach MessageCenter: the first request, s1, doesn't come
        // back.
        state->finishAuthorization();
        QCOMPARE(state->screen(), TovanaAppState::Screen::MessageCenter);
        settle();

        QVERIFY2(QmlWarnings::collected().isEmpty(), qPrintable(QmlWarnings::collected().join(u'\n')));
    }

    // A screen that starts work when it is made must be made once per change,
    // the first change after start-up included.
    void aScreenChangeBuildsTheNewScreenOnce()
    {
        FakeService service;
        FakeLinkReceiver links;
        auto store = std::make_unique<MemoryCredentialStore>();
        store->entries = {{u"access_token"_s, u"A"_s}, {u"refresh_token"_s, u"R"_s}};
        auto clock = std::make_unique<FakeClock>();
        // The renewal time is the fake clock's present, so the stored session has age zero at
        // start. It must be read before the clock is moved into the platform services below.
        store->entries.insert(u"session_last_renewed_at"_s, clock->current.toUTC().toString(Qt::ISODateWithMs));
        PlatformServices platform = fakePlatformServices(&links);
        platform.credentialStore = std::move(store);
        platform.clock = std::move(clock);
        ClientStartup client(std::move(platform), service.baseUrl());
        QVERIFY(client.showWindow());
        awaitTask(client.run(std::nullopt));
        TovanaAppState *state = client.appState();
        QCOMPARE(state->screen(), TovanaAppState::Screen::MessageCenter);
        QObject *window = client.engine().rootObjects().constFirst();

        // Two rounds, because the first change after start-up and a later one can behave
        // differently. findChildren() searches the whole object tree under the window, so an extra
        // copy of the page would raise the count to 2.
        for (int change = 1; change <= 2; ++change) {
            awaitTask(state->services()->session->clear());
            QCOMPARE(state->screen(), TovanaAppState::Screen::SignIn);
            // Counted before a discarded copy could be deleted.
            QVERIFY2(window->findChildren<AuthPageState *>().size() == 1, qPrintable(u"sign-out %1"_s.arg(change)));
            awaitTask(state->services()->session->save(u"A"_s, u"R"_s));
            // Runs the event loop so that the old sign-in page is deleted before the next round
            // counts.
            QTest::qWait(10);
        }
    }
};

// A QQuickWindow needs a GUI application object, so the guiless main wouldn't do here.
QTEST_MAIN(QmlLoadTest)
#include "tst_qmlload.moc"
