/*
 * Drives an AuthPageState through its setters and submit(), then judges it by its own errors and
 * busy flag, by the requests the fake service recorded, and by the fixture's session and stores.
 * init() and cleanup() run around each data row, so every row gets a new signed-out fixture and
 * page. The usual order in a test is to script the service's answers, fill the form, attach signal
 * spies and submit. Spies come after the filling so that they count only what the submission
 * causes.
 */
#include "services/appservices.h"
#include "sign_in/authpagestate.h"
#include "signedinfixture.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The sign-in page's state against the fake service: what it refuses, what it
// sends, and what the person sees when sending fails.
class AuthPageStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInFixture> m_signedOut;
    // The page gets a pointer to this, so it has to outlive the page. init() points its api at the
    // new fixture each time; between cleanup() and the next init() it must not be used.
    AppServices m_services;
    // Declared after the fixture and the services, so that it is destroyed before them even if
    // cleanup() didn't run.
    std::unique_ptr<AuthPageState> m_state;

    // The display name is set in sign-in mode as well, which lets the sign-in rows show that an
    // empty name is no error there.
    void fill(bool registering, const QString &displayName, const QString &identifier, const QString &password)
    {
        m_state->setMode(registering);
        m_state->setDisplayName(displayName);
        m_state->setIdentifier(identifier);
        m_state->setPassword(password);
    }

    // The two endpoints give different tokens, so a stored A1 or A2 tells which one was used.
    void answerWithTokens()
    {
        m_signedOut->service.script("POST", u"/api/v1/auth/login"_s, FakeService::tokens(u"A1"_s, u"R1"_s));
        m_signedOut->service.script("POST", u"/api/v1/auth/register"_s, FakeService::tokens(u"A2"_s, u"R2"_s));
    }

    // Submits and waits until the request, if one went out, has been answered.
    void submitAndSettle()
    {
        m_state->submit();
        // Relies on submit() setting busy before it returns; otherwise the wait could end before
        // the request began. When validation refuses the form, the page is already idle and this
        // passes at once. QTRY_VERIFY keeps the event loop running, and on a timeout it leaves
        // only this helper, so the calling test goes on to its own checks.
        QTRY_VERIFY(!m_state->isBusy());
    }

private Q_SLOTS:
    void init()
    {
        m_signedOut = std::make_unique<SignedInFixture>(false);
        m_state = std::make_unique<AuthPageState>();
        m_services.api = m_signedOut->api.get();
        // Set by name through the property system. A misspelt name would only create a dynamic
        // property, and the page would be left without services.
        m_state->setProperty("services", QVariant::fromValue(&m_services));
    }

    void cleanup()
    {
        // The page goes first, while the api it uses still exists.
        m_state.reset();
        m_signedOut.reset();
    }

    void validation_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("displayNameError");
        QTest::addColumn<QString>("identifierError");
        QTest::addColumn<QString>("passwordError");

        const QString noName = u"请输入你的称呼"_s;
        const QString noEmail = u"请输入正确邮箱"_s;
        const QString noIdentifier = u"请输入用户名或邮箱"_s;
        const QString shortPassword = u"密码至少 8 位"_s;
        // Stays null; QString compares null and empty as equal, so it matches a cleared error.
        const QString ok;

        // All three fields are reported in one go, not just the first that fails.
        QTest::addRow("register: everything empty") << true << u""_s << u""_s << u""_s << noName << noEmail << shortPassword;
        QTest::addRow("register: identifier without @") << true << u"小鸣"_s << u"alice"_s << u"password"_s << ok << noEmail << ok;
        // The only demand on an e-mail address here is that it contains an @.
        QTest::addRow("register: one letter and @ pass") << true << u"小鸣"_s << u"a@"_s << u"password"_s << ok << ok << ok;
        QTest::addRow("register: display name of spaces") << true << u"   "_s << u"a@b.c"_s << u"password"_s << noName << ok << ok;
        QTest::addRow("register: 7 characters") << true << u"小鸣"_s << u"a@b.c"_s << u"1234567"_s << ok << ok << shortPassword;
        // Unlike the name and the identifier, the password isn't trimmed before it is checked, so
        // eight spaces count as eight characters.
        QTest::addRow("register: eight spaces pass") << true << u"小鸣"_s << u"a@b.c"_s << u"        "_s << ok << ok << ok;
        QTest::addRow("sign in: everything empty") << false << u""_s << u""_s << u""_s << ok << noIdentifier << shortPassword;
        QTest::addRow("sign in: identifier of spaces") << false << u""_s << u" \t "_s << u"password"_s << ok << noIdentifier << ok;
        QTest::addRow("sign in: ideographic spaces are spaces") << false << u""_s << u"\u3000\u3000"_s << u"password"_s << ok << noIdentifier << ok;
        QTest::addRow("sign in: user name without @ passes") << false << u""_s << u"alice"_s << u"password"_s << ok << ok << ok;
        QTest::addRow("sign in: 7 characters") << false << u""_s << u"alice"_s << u"1234567"_s << ok << ok << shortPassword;
        QTest::addRow("sign in: eight spaces pass") << false << u""_s << u"alice"_s << u"        "_s << ok << ok << ok;
        // Seven characters but 21 bytes in UTF-8: still refused, so the length isn't counted in
        // bytes.
        QTest::addRow("sign in: 7 Chinese characters") << false << u""_s << u"alice"_s << u"密码密码密码密"_s << ok << ok << shortPassword;
        // Four characters outside the basic plane are eight UTF-16 code units.
        QTest::addRow("sign in: length in UTF-16 units") << false << u""_s << u"alice"_s << u"😀😀😀😀"_s << ok << ok << ok;
    }

    void validation()
    {
        QFETCH(bool, registering);
        QFETCH(QString, displayName);
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QString, displayNameError);
        QFETCH(QString, identifierError);
        QFETCH(QString, passwordError);

        // Answers are scripted for the refused rows too. If such a form were sent by mistake, the
        // sign-in would succeed and both counts at the end would show it.
        answerWithTokens();
        fill(registering, displayName, identifier, password);
        QSignalSpy sessionChanged(m_signedOut->session.get(), &Session::changed);
        submitAndSettle();

        QCOMPARE(m_state->displayNameError(), displayNameError);
        QCOMPARE(m_state->identifierError(), identifierError);
        QCOMPARE(m_state->passwordError(), passwordError);
        const bool passes = displayNameError.isEmpty() && identifierError.isEmpty() && passwordError.isEmpty();
        // One error is enough to keep the request from going out, and without a request the
        // session must not change.
        QCOMPARE(m_signedOut->service.requests().size(), passes ? 1 : 0);
        QCOMPARE(sessionChanged.size(), passes ? 1 : 0);
    }

    void errorsWaitForTheNextSubmission()
    {
        answerWithTokens();
        // Both fields are wrong, so the first submission leaves two errors, and the end of the
        // test can show that the second clears both.
        fill(false, {}, {}, u"short"_s);
        m_state->submit();
        // Checked without waiting: validation has finished by the time submit() returns.
        QCOMPARE(m_state->passwordError(), u"密码至少 8 位"_s);

        // Typing never validates; only the next submission does.
        m_state->setPassword(u"long enough"_s);
        QCOMPARE(m_state->passwordError(), u"密码至少 8 位"_s);
        m_state->setIdentifier(u"alice"_s);
        submitAndSettle();
        QCOMPARE(m_state->passwordError(), QString());
        QCOMPARE(m_state->identifierError(), QString());
    }

    void submissionSendsExactBody_data()
    {
        // registerFirst is the mode while the form is typed, registering the mode when it is sent.
        // They differ only in the last row.
        QTest::addColumn<bool>("registerFirst");
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("path");
        // Compared byte for byte, so the order of the keys and the absence of spaces between them
        // matter as well as the values.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("accessToken");

        QTest::addRow("sign in: identifier trimmed, password as typed")
            << false << false << u""_s << u"  alice  "_s << u" pass word "_s << u"/api/v1/auth/login"_s
            << QByteArray(R"({"login":"alice","password":" pass word "})") << u"A1"_s;
        QTest::addRow("register: e-mail, password, display name in this order")
            << true << true << u" 小鸣 "_s << u" a@b.c "_s << u"12345678"_s << u"/api/v1/auth/register"_s
            << QByteArray(R"({"email":"a@b.c","password":"12345678","display_name":"小鸣"})") << u"A2"_s;
        // The typed name survives the switch but must not appear in the login body. The eight
        // spaces are sent untouched.
        QTest::addRow("display name typed, then back to sign in: not sent")
            << true << false << u"小鸣"_s << u"alice"_s << u"        "_s << u"/api/v1/auth/login"_s << QByteArray(R"({"login":"alice","password":"        "})")
            << u"A1"_s;
    }

    void submissionSendsExactBody()
    {
        QFETCH(bool, registerFirst);
        QFETCH(bool, registering);
        QFETCH(QString, displayName);
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, accessToken);

        answerWithTokens();
        fill(registerFirst, displayName, identifier, password);
        // Changes the mode only in the row where the two flags differ; elsewhere it selects the
        // mode already shown.
        m_state->setMode(registering);
        QSignalSpy sessionChanged(m_signedOut->session.get(), &Session::changed);
        QSignalSpy notices(m_state.get(), &AuthPageState::noticeRequested);
        submitAndSettle();

        QCOMPARE(m_signedOut->service.requests().size(), 1);
        const FakeService::Request &request = m_signedOut->service.requests().constFirst();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, path);
        QCOMPARE(request.body, body);
        QVERIFY(!request.headers.contains("authorization"));
        QCOMPARE(sessionChanged.size(), 1);
        QVERIFY(m_signedOut->session->isSignedIn());
        // Shows that the tokens came from the endpoint this row expects and reached the credential
        // store.
        QCOMPARE(m_signedOut->store.entries.value(u"access_token"_s), accessToken);
        QCOMPARE(notices.size(), 0);
    }

    void busyBlocksModeSwitchAndSecondRequest()
    {
        // The trailing true holds the answer back until releaseHeld(), so the page stays busy for
        // as long as the checks below need.
        m_signedOut->service.script("POST", u"/api/v1/auth/login"_s, {200, FakeService::tokens(u"A3"_s, u"R3"_s).body, true});
        fill(false, {}, u"alice"_s, u"password"_s);
        QSignalSpy received(&m_signedOut->service, &FakeService::requestReceived);
        m_state->submit();
        QVERIFY(m_state->isBusy());
        // Waits until the first request has reached the service, so that the count of one further
        // down is that request and not a late second one.
        QVERIFY(received.wait());

        QSignalSpy modeChanged(m_state.get(), &AuthPageState::registerModeChanged);
        m_state->setMode(true);
        QVERIFY(!m_state->registerMode());
        // A refused switch must be silent too: a signal without a change would mislead whatever is
        // bound to the mode.
        QCOMPARE(modeChanged.size(), 0);
        m_state->submit();
        // The eye still works while the request runs.
        m_state->togglePasswordVisible();
        QVERIFY(m_state->isPasswordVisible());

        // A request that is never sent gives no signal to wait for, so a stray one gets 100 ms to
        // arrive before the count.
        QTest::qWait(100);
        QCOMPARE(m_signedOut->service.requests().size(), 1);
        m_signedOut->service.releaseHeld();
        QTRY_VERIFY(!m_state->isBusy());
        // Counted again after the release, which shows that the second submit was dropped and not
        // queued until the first had ended.
        QCOMPARE(m_signedOut->service.requests().size(), 1);
        QVERIFY(m_signedOut->session->isSignedIn());

        // Once the request is over the switch works again; choosing the shown mode changes nothing.
        m_state->setMode(false);
        QCOMPARE(modeChanged.size(), 0);
        m_state->setMode(true);
        QVERIFY(m_state->registerMode());
    }

    void failureIsShownAndTheFormKept_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");

        // The service's own texts are shown as they stand.
        QTest::addRow("service error text") << u"error"_s << u"账号或密码错误，请重试 <b>&amp;</b>"_s;
        QTest::addRow("service unreachable") << u"unreachable"_s << u"无法连接鸣啾啾服务，请检查网络与 API 地址"_s;
        // Anything else ends in a plain sentence, never in silence.
        QTest::addRow("malformed success answer") << u"malformed"_s << u"操作失败，请稍后重试"_s;
    }

    void failureIsShownAndTheFormKept()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);

        const QString path = u"/api/v1/auth/register"_s;
        // The failure column picks how the service misbehaves: a 401 with a text of its own, no
        // service to connect to, or a 200 whose body isn't JSON. The last shows that a success
        // status alone isn't taken for a sign-in.
        if (failure == u"error"_s) {
            m_signedOut->service.script("POST", path, FakeService::error(401, message));
        } else if (failure == u"unreachable"_s) {
            m_signedOut->service.stop();
        } else {
            m_signedOut->service.script("POST", path, FakeService::Answer{200, "<html>"});
        }
        fill(true, u"小鸣"_s, u"a@b.c"_s, u"password"_s);
        // Turned on so that a form reset would be noticed, since the password starts hidden.
        m_state->togglePasswordVisible();
        QSignalSpy notices(m_state.get(), &AuthPageState::noticeRequested);
        submitAndSettle();

        QCOMPARE(notices.size(), 1);
        // The outer constFirst() is the first signal, the inner one its first argument.
        QCOMPARE(notices.constFirst().constFirst().toString(), message);
        // Everything stays as typed so the person can correct and send again.
        QVERIFY(m_state->registerMode());
        QVERIFY(m_state->isPasswordVisible());
        QCOMPARE(m_state->displayName(), u"小鸣"_s);
        QCOMPARE(m_state->identifier(), u"a@b.c"_s);
        QCOMPARE(m_state->password(), u"password"_s);
        QVERIFY(!m_signedOut->session->isSignedIn());
    }

    void keyringFailureIsToldAndNothingIsKept()
    {
        answerWithTokens();
        // The login itself is still answered with tokens; only storing them fails. That tests the
        // step after the answer, which is why one request is expected below.
        m_signedOut->store.unavailable = true;
        fill(false, {}, u"alice"_s, u"password"_s);
        QSignalSpy notices(m_state.get(), &AuthPageState::noticeRequested);
        QSignalSpy sessionChanged(m_signedOut->session.get(), &Session::changed);
        submitAndSettle();

        QCOMPARE(m_signedOut->service.requests().size(), 1);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.constFirst().constFirst().toString(), u"无法保存登录状态：系统密钥环不可用，请启用或解锁密钥环后重试"_s);
        // The session must not announce a sign-in that couldn't be stored, nor hold the tokens in
        // memory.
        QCOMPARE(sessionChanged.size(), 0);
        QVERIFY(!m_signedOut->session->isSignedIn());
        QVERIFY(m_signedOut->store.entries.isEmpty());
        // The preferences must not serve as a fallback place when the keyring refuses.
        QVERIFY(m_signedOut->preferences.entries.isEmpty());
    }
};

QTEST_MAIN(AuthPageStateTest)
#include "tst_authpagestate.moc"
