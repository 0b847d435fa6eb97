/*
 * Drives QuickAccountPageState against a scripted fake service, a fake launcher and a fake
 * clipboard. Each test builds its own QuickFixture, scripts the answers it needs, brings up the
 * form with showForm(), and then submits a password or cancels. The outcome is read from the
 * state's properties, from the requests the service received and from the addresses handed to the
 * launcher. Scripting has to come before the request it answers, and the launcher's outcome has to
 * be set before the submission or cancellation that opens an address.
 */
#include "authorization_pages/quickaccountpagestate.h"
#include "requestpagefixture.h"

using namespace Qt::StringLiterals;
namespace Routes = RequestRoutes;
using View = QuickAccountPageState::View;
using Outcome = FakeUrlLauncher::Outcome;

namespace
{
// The way back as the service sends it. The percent escapes let the comparisons show that the
// launcher and the clipboard get the address without its code being rewritten.
const QString redirect = u"demoapp://cb?x=1&code=q%2B1%E9%B8%A3&state=s1"_s;
// Where cancelling leads: the callback's own x=1 and the request's state stay, and an error takes
// the place of the code.
const QString errorCallback = u"demoapp://cb?x=1&error=access_denied&state=s1"_s;
const QString withEmail = u"&mode=quick_create&username=demo_user&email=demo%40example.com"_s;
const QString withoutEmail = u"&mode=quick_create&username=demo_user"_s;

// A good answer to the submission. The fixed members are inserted after `extra` and so win over
// members of the same name; passing an empty object gives an answer without "created".
FakeService::Answer accountAnswer(const QJsonObject &extra = {{u"created"_s, true}})
{
    QJsonObject data = extra;
    data.insert(u"redirect_to"_s, redirect);
    data.insert(u"account"_s, u"9876543210"_s);
    return dataAnswer(data);
}

// Nobody is signed in: the page needs no session.
struct QuickFixture : RequestPageFixture<QuickAccountPageState> {
    // The false makes the fixture start signed out, so a test that passes also shows that no
    // session was needed.
    explicit QuickFixture(const QString &link = withEmail)
        : RequestPageFixture(requestFromLink(link), false)
    {
    }

    // Serves the lookup and waits for the form.
    [[nodiscard]] bool showForm()
    {
        // The lookup's answer must be in place before start() sends the request. The result is
        // false if the page ended in another view, so a failed lookup stops the test here.
        f.service.script("GET", Routes::application, dataAnswer({{u"name"_s, u"Demo 应用"_s}}));
        return start() && state->view() == View::Form;
    }

    // Types `password`, submits, and waits until the submission has ended.
    [[nodiscard]] bool submit(const QString &password)
    {
        state->setPassword(password);
        state->submit();
        // True means only that the state is no longer busy, not that the service accepted. A
        // password refused by the length rule never reaches the service, and this then returns
        // without a request having been made.
        return QTest::qWaitFor([this] { return !state->isBusy(); }, 5000);
    }

    [[nodiscard]] QList<FakeService::Request> sent() const { return f.service.requestsTo(Routes::quickAccount); }
};
}

// Outcome is a column type in the data functions below, and those values travel as metatypes. The
// macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(FakeUrlLauncher::Outcome)

// The quick account page's state against the fake service: the lookup, the
// password rule, the answer and the way back, and cancelling.
class QuickAccountPageStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFormNeedsOnlyTheApplication()
    {
        QuickFixture fx;
        QVERIFY(fx.showForm());
        // The profile is what a signed-in page would ask for; zero requests show that the form is
        // built from the link and the application lookup alone.
        QCOMPARE(fx.requestsTo(Routes::me), 0);
        QCOMPARE(fx.state->applicationName(), u"Demo 应用"_s);
        QCOMPARE(fx.state->username(), u"demo_user"_s);
        QCOMPARE(fx.state->email(), u"demo@example.com"_s);
        QCOMPARE(fx.state->returnLinkText(), u"未能自动打开 Demo 应用，可复制返回链接继续。"_s);
        QCOMPARE(fx.requestsTo(Routes::quickAccount), 0);
    }

    void aFailedLookupShowsTheErrorView_data()
    {
        QTest::addColumn<FakeService::Answer>("answer");
        QTest::addRow("refused") << FakeService::error(404, u"应用不存在"_s);
        // A successful status whose "data" is a string instead of an object must end in the same
        // error view as a refusal.
        QTest::addRow("malformed") << FakeService::json(200, {{u"data"_s, u"x"_s}});
    }

    void aFailedLookupShowsTheErrorView()
    {
        QFETCH(FakeService::Answer, answer);
        QuickFixture fx;
        fx.f.service.script("GET", Routes::application, answer);
        // start() is called directly because showForm() would report false here: it insists on the
        // form view.
        QVERIFY(fx.start());
        QCOMPARE(fx.state->view(), View::Error);

        // No account is made for a request the service does not recognise.
        fx.state->setPassword(u"12345678"_s);
        fx.state->submit();
        // That nothing is sent cannot be waited for, so a fixed pause gives a wrongly sent request
        // time to arrive.
        QTest::qWait(50);
        QVERIFY(fx.sent().isEmpty());
        QVERIFY(fx.launcher.opened.isEmpty());
        QVERIFY(fx.notices->isEmpty());
    }

    // The rule counts UTF-16 units as QString stores them, without trimming. The spaces give 1 + 6
    // + 1 = 8 units; the emoji is a surrogate pair, so with six digits it makes 2 + 6 = 8 and
    // passes, and with five 2 + 5 = 7 and fails.
    void thePasswordNeedsEightUnits_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");

        QTest::addRow("7 characters") << u"1234567"_s << false;
        QTest::addRow("8 characters") << u"12345678"_s << true;
        QTest::addRow("untrimmed spaces count") << u" 123456 "_s << true;
        QTest::addRow("a non-BMP character counts twice") << u"\U0001F600123456"_s << true;
        QTest::addRow("7 units with a non-BMP character") << u"\U0001F60012345"_s << false;
    }

    void thePasswordNeedsEightUnits()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QuickFixture fx;
        fx.f.service.script("POST", Routes::quickAccount, accountAnswer());
        QVERIFY(fx.showForm());

        QVERIFY(fx.submit(password));
        if (accepted) {
            QTRY_COMPARE(fx.sent().size(), 1);
            // The password must arrive exactly as typed, including the outer spaces of the
            // untrimmed row.
            QCOMPARE(bodyOf(fx.sent().constFirst()).value(u"password"_s).toString(), password);
            QCOMPARE(fx.state->passwordError(), QString());
        } else {
            QTest::qWait(50);
            QVERIFY(fx.sent().isEmpty());
            QCOMPARE(fx.state->passwordError(), u"密码至少 8 位"_s);
            // A refused password stays in the field so that the user can lengthen it.
            QCOMPARE(fx.state->password(), password);
        }
    }

    void thePasswordMessageLastsUntilTheNextAttempt()
    {
        QuickFixture fx;
        // The service refuses the long password, which keeps the form open and shows that its
        // refusal is not reported through passwordError.
        fx.f.service.script("POST", Routes::quickAccount, FakeService::error(401, u"密码错误"_s));
        QVERIFY(fx.showForm());
        QSignalSpy errors(fx.state.get(), &QuickAccountPageState::passwordErrorChanged);

        QVERIFY(fx.submit(u"short"_s));
        fx.state->setPassword(u"longer still"_s);
        QCOMPARE(fx.state->passwordError(), u"密码至少 8 位"_s);
        QVERIFY(fx.submit(u"longer still"_s));
        QCOMPARE(fx.state->passwordError(), QString());
        // One change when the short password sets the message and one when the next attempt clears
        // it. Typing in between adds none, and neither does the 401.
        QCOMPARE(errors.size(), 2);
    }

    void theBodyCarriesTheLinksIdentity_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("members");

        // The members expected whichever link is used; "email" joins them only when the link
        // carries one, so it is left out rather than sent empty.
        const QStringList common{u"client_id"_s, u"code_challenge"_s, u"code_challenge_method"_s, u"redirect_uri"_s, u"state"_s, u"username"_s};
        QTest::addRow("with e-mail") << withEmail << (common + QStringList{u"email"_s, u"password"_s});
        QTest::addRow("without e-mail") << withoutEmail << (common + QStringList{u"password"_s});
    }

    void theBodyCarriesTheLinksIdentity()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, members);
        QuickFixture fx(link);
        fx.f.service.script("POST", Routes::quickAccount, accountAnswer());
        QVERIFY(fx.showForm());

        QVERIFY(fx.submit(u"12345678"_s));
        QCOMPARE(fx.sent().size(), 1);
        const QJsonObject body = bodyOf(fx.sent().constFirst());
        QStringList keys = body.keys();
        keys.sort();
        // Only the set of members matters. The expected list is joined from two parts and is not
        // in order, so both sides are sorted before comparing.
        members.sort();
        QCOMPARE(keys, members);
        QCOMPARE(body.value(u"username"_s).toString(), u"demo_user"_s);
        QCOMPARE(fx.requestsTo(Routes::me), 0);
    }

    void theAnswerIsShownAndTheWayBackOpened_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("text");

        const QString created = u"已创建啾啾号并准备返回应用。"_s;
        const QString verified = u"已验证账号并准备返回应用。"_s;
        QTest::addRow("created, opened") << QJsonObject{{u"created"_s, true}} << Outcome::Opens << created;
        QTest::addRow("verified, opened") << QJsonObject{{u"created"_s, false}} << Outcome::Opens << verified;
        // Without "created" the text must not claim a new account, so the row expects the same
        // words as for created = false.
        QTest::addRow("no created member, refused") << QJsonObject() << Outcome::Refuses << verified;
        QTest::addRow("created, failed to open") << QJsonObject{{u"created"_s, true}} << Outcome::Throws << created;
    }

    void theAnswerIsShownAndTheWayBackOpened()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(Outcome, outcome);
        QFETCH(QString, text);
        QuickFixture fx;
        fx.f.service.script("POST", Routes::quickAccount, accountAnswer(extra));
        QVERIFY(fx.showForm());
        fx.launcher.outcome = outcome;

        QVERIFY(fx.submit(u"12345678"_s));
        // Once the service has accepted, the password is no longer kept in the state, unlike after
        // a refusal.
        QCOMPARE(fx.state->password(), QString());
        QCOMPARE(fx.state->view(), View::Result);
        QCOMPARE(fx.state->account(), u"9876543210"_s);
        QCOMPARE(fx.state->resultText(), text);
        // The launcher records the address even when it refuses or throws, so one attempt is
        // expected in each row.
        QCOMPARE(fx.launcher.opened, QList<QUrl>{QUrl(redirect)});
        // The page counts as finished only if the system really opened the address. Otherwise it
        // has to stay, since copying the link is then the way on.
        QCOMPARE(fx.finished->size(), outcome == Outcome::Opens ? 1 : 0);
        QVERIFY(fx.notices->isEmpty());

        fx.state->copyReturnLink();
        QTRY_COMPARE(fx.clipboard.texts, QStringList{redirect});
        QTRY_COMPARE(fx.noticeTexts(), QStringList{u"返回链接已复制"_s});
        // The result stays; nothing more is sent.
        fx.state->setPassword(u"12345678"_s);
        fx.state->submit();
        QTest::qWait(50);
        QCOMPARE(fx.sent().size(), 1);
    }

    void aRefusedSubmissionKeepsTheForm_data()
    {
        QTest::addColumn<FakeService::Answer>("answer");
        QTest::addColumn<QString>("notice");

        QTest::addRow("in the service's words") << FakeService::error(401, u"用户名已存在，密码不正确"_s) << u"error: 用户名已存在，密码不正确"_s;
        // "account" is a number and "redirect_to" is missing, so the answer cannot be used
        // although its status is 200; the user sees the general failure text.
        QTest::addRow("malformed, in plain words") << dataAnswer({{u"account"_s, 5}}) << u"error: 操作失败，请稍后重试"_s;
    }

    void aRefusedSubmissionKeepsTheForm()
    {
        QFETCH(FakeService::Answer, answer);
        QFETCH(QString, notice);
        QuickFixture fx;
        // The answers are served in the order they are scripted: the first submission is refused
        // and the second accepted.
        fx.f.service.script("POST", Routes::quickAccount, answer);
        fx.f.service.script("POST", Routes::quickAccount, accountAnswer());
        QVERIFY(fx.showForm());

        QVERIFY(fx.submit(u"12345678"_s));
        QCOMPARE(fx.noticeTexts(), QStringList{notice});
        QCOMPARE(fx.state->view(), View::Form);
        QCOMPARE(fx.state->password(), u"12345678"_s);
        QVERIFY(fx.launcher.opened.isEmpty());
        QVERIFY(fx.finished->isEmpty());

        // The same form can go again.
        QVERIFY(fx.submit(u"12345678"_s));
        QCOMPARE(fx.sent().size(), 2);
        QCOMPARE(fx.state->view(), View::Result);
    }

    void submittingTwiceQuicklySendsOnce()
    {
        QuickFixture fx;
        // Holding the answer keeps the first submission running for as long as the test needs it.
        fx.f.service.script("POST", Routes::quickAccount, held(accountAnswer()));
        QVERIFY(fx.showForm());

        fx.state->setPassword(u"12345678"_s);
        fx.state->submit();
        // Busy is already set when submit() returns, before the event loop runs; that is what
        // stops the second call below.
        QVERIFY(fx.state->isBusy());
        fx.state->submit();
        QTRY_COMPARE(fx.sent().size(), 1);
        QTest::qWait(50);
        QCOMPARE(fx.sent().size(), 1);

        fx.f.service.releaseHeld();
        QTRY_VERIFY(!fx.state->isBusy());
        QCOMPARE(fx.sent().size(), 1);
        QCOMPARE(fx.finished->size(), 1);
    }

    void cancellingEndsTheRequestWhateverTheSystemSays_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addRow("opened") << Outcome::Opens;
        QTest::addRow("refused") << Outcome::Refuses;
        QTest::addRow("failed") << Outcome::Throws;
    }

    // Cancelling finishes the page for all three outcomes, while a successful submission finishes
    // it only when the address opens. Nothing is sent to the service and the state never turns
    // busy.
    void cancellingEndsTheRequestWhateverTheSystemSays()
    {
        QFETCH(Outcome, outcome);
        QuickFixture fx;
        QVERIFY(fx.showForm());
        fx.launcher.outcome = outcome;
        QSignalSpy busy(fx.state.get(), &QuickAccountPageState::busyChanged);

        fx.state->deny();
        QTRY_COMPARE(fx.finished->size(), 1);
        QCOMPARE(fx.launcher.opened, QList<QUrl>{QUrl(errorCallback)});
        QCOMPARE(fx.state->view(), View::Form);
        QVERIFY(busy.isEmpty());
        QVERIFY(fx.sent().isEmpty());
    }

    void anAnswerAfterThePageClosedIsDropped()
    {
        QuickFixture fx;
        fx.f.service.script("POST", Routes::quickAccount, held(accountAnswer()));
        QVERIFY(fx.showForm());
        fx.state->setPassword(u"12345678"_s);
        fx.state->submit();
        // The request must have reached the service before the state is destroyed, otherwise no
        // late answer would exist to be dropped.
        QTRY_COMPARE(fx.sent().size(), 1);

        fx.state.reset();
        fx.f.service.releaseHeld();
        QTest::qWait(100);
        QVERIFY(fx.launcher.opened.isEmpty());
    }
};

QTEST_MAIN(QuickAccountPageStateTest)
#include "tst_quickaccountpagestate.moc"
