/*
 * Follows the consent page's state from its lookups to a decision and on to the way back into the
 * application. The fixture scripts the fake service's answers first, then creates the state, which
 * sends the application and profile lookups without further prompting. From the Decision view a
 * test calls approve() or deny() and reads the result from the opened URLs, the notices, the
 * finished signal and the view. Answers marked as held stay back until releaseHeld(), which lets a
 * test look at the state while a request is under way. Most results arrive through the event loop
 * and are therefore awaited with the QTRY macros.
 */
#include "authorization_pages/authorizationpagestate.h"
#include "requestpagefixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>

// The QML module is linked in statically, so its plugin has to be named here; otherwise "import
// Tovana" in the first test would not find it.
Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;
namespace Routes = RequestRoutes;
using View = AuthorizationPageState::View;
using Outcome = FakeUrlLauncher::Outcome;

namespace
{
// The code is percent-encoded on purpose: the return link is compared with this exact text, so
// decoding or re-encoding it on the way fails the tests.
const QString redirect = u"demoapp://cb?x=1&code=c%2B1%E9%B8%A3&state=s1"_s;
// The page builds this one itself, without asking the service: the redirect address keeps its own
// "x=1", and the error and the request's state are appended.
const QString errorCallback = u"demoapp://cb?x=1&error=access_denied&state=s1"_s;

QJsonObject demoApplication()
{
    return {{u"name"_s, u"Demo 应用"_s}, {u"description"_s, u"一个演示用的应用"_s}};
}

QJsonObject demoProfile()
{
    return {{u"account"_s, u"1234567890"_s}, {u"display_name"_s, u"小鸣"_s}};
}

// Adds this page's routes to the shared fixture. The approval is scripted separately from the
// lookups, so a test that approves has to call serveApproval() too.
struct ConsentFixture : RequestPageFixture<AuthorizationPageState> {
    explicit ConsentFixture(const AuthorizationRequest &pending = requestFromLink())
        : RequestPageFixture(pending)
    {
    }

    void serve(const QJsonObject &application = demoApplication(), const QJsonObject &profile = demoProfile())
    {
        f.service.script("GET", Routes::application, dataAnswer(application));
        f.service.script("GET", Routes::me, dataAnswer(profile));
    }

    void serveApproval(const FakeService::Answer &answer = dataAnswer({{u"redirect_to"_s, redirect}})) { f.service.script("POST", Routes::authorize, answer); }

    // Serves the lookups and waits for the decision.
    [[nodiscard]] bool decide()
    {
        // False means either that the lookups did not end in time or that they ended in the Error
        // view, so callers wrap this in QVERIFY.
        serve();
        return start() && state->view() == View::Decision;
    }
};
}

// Lets the outcome travel through the data columns as a QVariant. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeUrlLauncher::Outcome)

// The consent page's state against the fake service: the two lookups, the
// approval and the refusal, and the return link offered when the system cannot
// open the way back.
class AuthorizationPageStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The root makes the state in QML with its collaborators and the request.
    void madeInQmlWithItsCollaborators()
    {
        ConsentFixture fx;
        fx.serve();
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData("import Tovana\nAuthorizationPageState {}\n", QUrl());
        // The fixture's create() normally fills the services. This test bypasses it to have the
        // QML engine make the state, so it fills them by hand.
        fx.services.api = fx.f.api.get();
        fx.services.clipboard = &fx.clipboard;
        fx.services.urlLauncher = &fx.launcher;
        // Initial properties are set before the component completes, so the services and the
        // request are there when the lookups start. The pointer is declared after the engine and
        // so releases the object before the engine goes.
        std::unique_ptr<QObject> made(component.createWithInitialProperties({
            {u"services"_s, QVariant::fromValue(&fx.services)},
            {u"request"_s, QVariant::fromValue(fx.request)},
        }));
        auto *state = qobject_cast<AuthorizationPageState *>(made.get());
        // If the module or the type can't be loaded, the cast gives null and the component's error
        // string tells why.
        QVERIFY2(state, qPrintable(component.errorString()));
        QTRY_COMPARE(state->view(), View::Decision);
        QCOMPARE(state->request(), fx.request);
        QCOMPARE(state->applicationName(), u"Demo 应用"_s);
    }

    void bothLookupsGoOutAtOnce()
    {
        ConsentFixture fx;
        // With both answers held, a page that waited for one lookup before sending the other would
        // never reach a count of 1 on both routes.
        fx.f.service.script("GET", Routes::application, held(dataAnswer(demoApplication())));
        fx.f.service.script("GET", Routes::me, held(dataAnswer(demoProfile())));
        AuthorizationPageState &state = fx.create();

        QTRY_COMPARE(fx.requestsTo(Routes::application), 1);
        QTRY_COMPARE(fx.requestsTo(Routes::me), 1);
        QCOMPARE(state.view(), View::Loading);
        // The link carries the address encoded, as demoapp%3A%2F%2Fcb%3Fx%3D1, and the lookup has
        // to pass on the decoded value, including its own query.
        QCOMPARE(fx.f.service.requestsTo(Routes::application).constFirst().queryItems,
                 (QList<QPair<QString, QString>>{{u"redirect_uri"_s, u"demoapp://cb?x=1"_s}}));

        fx.f.service.releaseHeld();
        QTRY_COMPARE(state.view(), View::Decision);
        QCOMPARE(state.applicationName(), u"Demo 应用"_s);
        QCOMPARE(state.heading(), u"Demo 应用 想使用鸣啾啾登录"_s);
        QCOMPARE(state.description(), u"一个演示用的应用"_s);
        QCOMPARE(state.account(), u"1234567890"_s);
        QCOMPARE(state.returnUriText(), QString());
        // Nothing is approved without the person pressing the button.
        QTest::qWait(50);
        QCOMPARE(fx.requestsTo(Routes::authorize), 0);
        QVERIFY(fx.launcher.opened.isEmpty());
    }

    void lookupFailureShowsTheErrorView_data()
    {
        QTest::addColumn<FakeService::Answer>("application");
        QTest::addColumn<FakeService::Answer>("profile");
        QTest::addColumn<QString>("text");

        const FakeService::Answer application = dataAnswer(demoApplication());
        const FakeService::Answer profile = dataAnswer(demoProfile());
        // A successful status whose "data" is a number instead of an object. There is no message
        // from the service to show, so the page's own text is expected.
        const FakeService::Answer malformed = FakeService::json(200, {{u"data"_s, 5}});
        QTest::addRow("application refused") << FakeService::error(404, u"应用不存在或回调地址不匹配"_s) << profile << u"应用不存在或回调地址不匹配"_s;
        QTest::addRow("profile refused") << application << FakeService::error(503, u"服务维护中"_s) << u"服务维护中"_s;
        QTest::addRow("application malformed") << malformed << profile << u"无法读取授权请求"_s;
        QTest::addRow("profile malformed") << application << malformed << u"无法读取授权请求"_s;
    }

    void lookupFailureShowsTheErrorView()
    {
        QFETCH(FakeService::Answer, application);
        QFETCH(FakeService::Answer, profile);
        QFETCH(QString, text);
        ConsentFixture fx;
        fx.f.service.script("GET", Routes::application, application);
        fx.f.service.script("GET", Routes::me, profile);
        // start() waits for the end of Loading, whatever follows it, so it succeeds for the Error
        // view as well.
        QVERIFY(fx.start());

        QCOMPARE(fx.state->view(), View::Error);
        QCOMPARE(fx.state->errorText(), text);
        // Nothing can be decided, and the application hears nothing.
        fx.state->approve();
        fx.state->deny();
        QTest::qWait(50);
        QCOMPARE(fx.requestsTo(Routes::authorize), 0);
        QVERIFY(fx.launcher.opened.isEmpty());
        QVERIFY(!fx.state->isBusy());
    }

    void theFailureReportedFirstIsShown()
    {
        ConsentFixture fx;
        // The application's refusal is held back so that the profile's failure arrives first. The
        // order of arrival decides which text is shown, not the order of the routes.
        fx.f.service.script("GET", Routes::application, held(FakeService::error(404, u"应用不存在"_s)));
        fx.f.service.script("GET", Routes::me, FakeService::error(503, u"服务维护中"_s));
        fx.create();
        QTRY_COMPARE(fx.requestsTo(Routes::application), 1);
        QTRY_COMPARE(fx.requestsTo(Routes::me), 1);
        QTest::qWait(50);
        // Both answers are needed before the page leaves the spinner.
        QCOMPARE(fx.state->view(), View::Loading);
        fx.f.service.releaseHeld();
        QTRY_COMPARE(fx.state->view(), View::Error);
        // The 404 released last must not overwrite the 503 that was already noted.
        QCOMPARE(fx.state->errorText(), u"服务维护中"_s);
    }

    void whatTheApplicationSays_data()
    {
        QTest::addColumn<QJsonObject>("application");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");

        QTest::addRow("named and described") << demoApplication() << u"Demo 应用"_s << u"一个演示用的应用"_s;
        // Missing, empty, blank and non-text names all fall back to the same general name. An
        // unusable description just becomes empty, and none of this counts as a failed lookup.
        QTest::addRow("no name, no description") << QJsonObject() << u"第三方应用"_s << QString();
        QTest::addRow("empty name and description") << QJsonObject{{u"name"_s, u""_s}, {u"description"_s, u""_s}} << u"第三方应用"_s << QString();
        QTest::addRow("blank name") << QJsonObject{{u"name"_s, u"  "_s}} << u"第三方应用"_s << QString();
        QTest::addRow("name not text") << QJsonObject{{u"name"_s, 7}, {u"description"_s, true}} << u"第三方应用"_s << QString();
    }

    void whatTheApplicationSays()
    {
        QFETCH(QJsonObject, application);
        QFETCH(QString, name);
        QFETCH(QString, description);
        ConsentFixture fx;
        fx.serve(application);
        QVERIFY(fx.start());

        QCOMPARE(fx.state->view(), View::Decision);
        QCOMPARE(fx.state->applicationName(), name);
        QCOMPARE(fx.state->heading(), name + u" 想使用鸣啾啾登录"_s);
        QCOMPARE(fx.state->description(), description);
        // The text for the return link can be read in the Decision view already, and it uses the
        // same fallback name as the heading.
        QCOMPARE(fx.state->returnLinkText(), u"未能自动打开 "_s + name + u"。你可以复制返回链接，粘贴到该应用中继续。"_s);
    }

    void aProfileWithoutAccountCanStillApprove()
    {
        ConsentFixture fx;
        // The profile is still an object, so the lookup succeeds and the account is merely empty.
        // Compare the malformed profile above, which ends in the Error view.
        fx.serve(demoApplication(), {{u"display_name"_s, u"小鸣"_s}});
        fx.serveApproval();
        QVERIFY(fx.start());
        QCOMPARE(fx.state->view(), View::Decision);
        QCOMPARE(fx.state->account(), QString());

        fx.state->approve();
        QTRY_COMPARE(fx.finished->size(), 1);
        QCOMPARE(fx.requestsTo(Routes::authorize), 1);
    }

    void approvingTwiceQuicklySendsOnce()
    {
        ConsentFixture fx;
        // Holding the answer keeps the page busy while the second approve() and the deny() below
        // are tried.
        fx.serveApproval(held(dataAnswer({{u"redirect_to"_s, redirect}})));
        QVERIFY(fx.decide());
        // The spy starts after the lookups, so the two changes expected below are the approval's
        // own: busy on, then off.
        QSignalSpy busy(fx.state.get(), &AuthorizationPageState::busyChanged);

        fx.state->approve();
        // Busy has to be set within approve() itself, before the event loop runs; a second press
        // could otherwise slip in ahead of the request.
        QVERIFY(fx.state->isBusy());
        fx.state->approve();
        fx.state->deny();
        QTRY_COMPARE(fx.requestsTo(Routes::authorize), 1);
        const QJsonObject body = bodyOf(fx.f.service.requestsTo(Routes::authorize).constFirst());
        QCOMPARE(body.value(u"client_id"_s).toString(), u"demo-client"_s);
        QCOMPARE(body.value(u"state"_s).toString(), u"s1"_s);

        fx.f.service.releaseHeld();
        QTRY_COMPARE(fx.finished->size(), 1);
        // The finished signal may come before busy is cleared, so this is awaited separately.
        QTRY_VERIFY(!fx.state->isBusy());
        QCOMPARE(busy.size(), 2);
        QCOMPARE(fx.requestsTo(Routes::authorize), 1);
        // A single entry also proves that the deny() during the approval was ignored, since it
        // would have opened the error callback.
        QCOMPARE(fx.launcher.opened, QList<QUrl>{QUrl(redirect)});
        QCOMPARE(fx.state->view(), View::Decision);
        QVERIFY(fx.notices->isEmpty());
    }

    void aFailedApprovalLeavesTheDecision_data()
    {
        QTest::addColumn<FakeService::Answer>("answer");
        QTest::addColumn<QString>("notice");

        QTest::addRow("refused, in the service's words") << FakeService::error(400, u"授权请求已过期"_s) << u"error: 授权请求已过期"_s;
        // The service answers with success but gives no address to go to. The page treats this as
        // a failure and uses its own general wording.
        QTest::addRow("no redirect_to, in plain words") << dataAnswer({}) << u"error: 操作失败，请稍后重试"_s;
    }

    void aFailedApprovalLeavesTheDecision()
    {
        QFETCH(FakeService::Answer, answer);
        QFETCH(QString, notice);
        ConsentFixture fx;
        // Two answers are queued for the same route: the first approval gets the failure, the
        // retry at the end gets the valid redirect.
        fx.serveApproval(answer);
        fx.serveApproval();
        QVERIFY(fx.decide());

        fx.state->approve();
        // approve() sets busy at once, so waiting for it to clear can't pass before the answer was
        // handled.
        QTRY_VERIFY(!fx.state->isBusy());
        QCOMPARE(fx.noticeTexts(), QStringList{notice});
        QCOMPARE(fx.state->view(), View::Decision);
        QVERIFY(fx.launcher.opened.isEmpty());
        QVERIFY(fx.finished->isEmpty());

        // The person can try again.
        fx.state->approve();
        QTRY_COMPARE(fx.finished->size(), 1);
        QCOMPARE(fx.requestsTo(Routes::authorize), 2);
    }

    void anUnopenedRedirectBecomesTheReturnLink_data()
    {
        QTest::addColumn<Outcome>("outcome");
        // The launcher can decline the address or fail outright. Both have to lead to the same
        // place, because either way the person is still here.
        QTest::addRow("refused") << Outcome::Refuses;
        QTest::addRow("failed") << Outcome::Throws;
    }

    void anUnopenedRedirectBecomesTheReturnLink()
    {
        QFETCH(Outcome, outcome);
        ConsentFixture fx;
        fx.serveApproval();
        QVERIFY(fx.decide());
        // Set before approving, since the launcher is used as soon as the approval's answer
        // arrives.
        fx.launcher.outcome = outcome;

        fx.state->approve();
        QTRY_COMPARE(fx.state->view(), View::ReturnLink);
        QTRY_VERIFY(!fx.state->isBusy());
        QCOMPARE(fx.state->heading(), u"已完成授权"_s);
        QCOMPARE(fx.state->returnUriText(), redirect);
        // The request must stay open: finishing now would take the link away before the person
        // could copy it.
        QVERIFY(fx.finished->isEmpty());

        fx.state->copyReturnLink();
        QTRY_COMPARE(fx.clipboard.texts, QStringList{redirect});
        QTRY_COMPARE(fx.noticeTexts(), QStringList{u"返回链接已复制"_s});

        // "完成" ends the request without opening anything more.
        fx.state->finish();
        QCOMPARE(fx.finished->size(), 1);
        // The one entry is the attempt that failed; the fake launcher records an address even when
        // it does not open it. finish() must add no second one.
        QCOMPARE(fx.launcher.opened, QList<QUrl>{QUrl(redirect)});
    }

    void refusingOpensTheErrorCallback_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addRow("opened") << Outcome::Opens;
        QTest::addRow("refused") << Outcome::Refuses;
        QTest::addRow("failed") << Outcome::Throws;
    }

    void refusingOpensTheErrorCallback()
    {
        QFETCH(Outcome, outcome);
        ConsentFixture fx;
        QVERIFY(fx.decide());
        fx.launcher.outcome = outcome;
        QSignalSpy busy(fx.state.get(), &AuthorizationPageState::busyChanged);

        fx.state->deny();
        // Refusing passes through busy as well, on and then off, although it sends nothing to the
        // service. The second change marks the end of the attempt.
        QTRY_COMPARE(busy.size(), 2);
        QVERIFY(!fx.state->isBusy());
        QCOMPARE(fx.launcher.opened, QList<QUrl>{QUrl(errorCallback)});
        QCOMPARE(fx.requestsTo(Routes::authorize), 0);
        // With Opens the request is finished and the view stays. With the other two outcomes
        // nothing is finished, and the error callback is offered as the return link.
        if (outcome == Outcome::Opens) {
            QCOMPARE(fx.finished->size(), 1);
            QCOMPARE(fx.state->view(), View::Decision);
        } else {
            QVERIFY(fx.finished->isEmpty());
            QCOMPARE(fx.state->view(), View::ReturnLink);
            // The heading is the same as after an approval; what differs is the address on offer.
            QCOMPARE(fx.state->heading(), u"已完成授权"_s);
            QCOMPARE(fx.state->returnUriText(), errorCallback);
            fx.state->copyReturnLink();
            QTRY_COMPARE(fx.clipboard.texts, QStringList{errorCallback});
            // The refusal stands: the application cannot be approved after it.
            fx.state->approve();
            // Gives a wrongly sent approval time to reach the service, as a count taken at once
            // would be 0 in any case.
            QTest::qWait(50);
            QCOMPARE(fx.requestsTo(Routes::authorize), 0);
        }
    }

    // A link with the same state replaces the request without a new lookup;
    // the approval then sends the new one.
    void aSameStateRequestIsUsedWithoutReloading()
    {
        ConsentFixture fx;
        fx.serveApproval();
        QVERIFY(fx.decide());
        // Watching starts in the Decision view, so even a brief return to Loading would be
        // recorded.
        QSignalSpy view(fx.state.get(), &AuthorizationPageState::viewChanged);

        // The state is still "s1", but the redirect address and the challenge differ from the
        // first link, which makes it possible to tell which request was sent.
        const AuthorizationRequest renewed = *AuthorizationRequest::tryParse(
            QUrl(u"mingjiujiu://authorize?client_id=demo-client&redirect_uri=demoapp%3A%2F%2Fcb&state=s1&code_challenge=fresh&code_challenge_method=S256"_s));
        fx.state->setRequest(renewed);
        QCOMPARE(fx.state->request(), renewed);
        fx.state->approve();
        QTRY_COMPARE(fx.finished->size(), 1);

        QCOMPARE(fx.requestsTo(Routes::application), 1);
        QCOMPARE(fx.requestsTo(Routes::me), 1);
        // "fresh" instead of the first link's "abc" shows that the body is built from the request
        // held at the time of approval.
        QCOMPARE(bodyOf(fx.f.service.requestsTo(Routes::authorize).constFirst()).value(u"code_challenge"_s).toString(), u"fresh"_s);
        QVERIFY(view.isEmpty());
    }

    void anAnswerAfterThePageClosedIsDropped()
    {
        ConsentFixture fx;
        fx.serveApproval(held(dataAnswer({{u"redirect_to"_s, redirect}})));
        QVERIFY(fx.decide());
        fx.state->approve();
        QTRY_COMPARE(fx.requestsTo(Routes::authorize), 1);

        // The state is destroyed while its approval is still under way. The service and the
        // launcher belong to the fixture and live on, so the late answer is really released and
        // any opened address would be seen.
        fx.state.reset();
        fx.f.service.releaseHeld();
        // An absence can't be awaited, so the released answer gets a fixed time to do harm before
        // the check.
        QTest::qWait(100);
        QVERIFY(fx.launcher.opened.isEmpty());
    }
};

// Unlike the root's test, this one runs with a full application object, as it also loads the QML
// module. The include below supplies the moc output for the class above.
QTEST_MAIN(AuthorizationPageStateTest)
#include "tst_authorizationpagestate.moc"
