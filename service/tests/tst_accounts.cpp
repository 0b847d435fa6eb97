/*
 * Checks registration, sign-in, the profile, password storage and the limits on repeated attempts,
 * mostly through the HTTP interface of a service running in the test process. Each test function
 * builds its own TestService, so accounts and throttle counters start empty, while the requests
 * come from one loopback address. Tests that depend on a time window move the service's clock with
 * advance() instead of waiting. The service's own objects are used directly only to create
 * accounts with a user name and to read the stored hash.
 */
#include "accounts/accountstore.h"
#include "common/database.h"
#include "testservice.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// Registration, sign-in by e-mail or user name, the profile, and how
// accounts and passwords are kept.
class AccountsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs functions by name: registration_data() fills a table, then registration() runs
    // once for each row. Renaming one without the other breaks the pair.
    void registration_data();
    void registration();
    void registeringATakenEmailIsRefused();
    void signIn_data();
    void signIn();
    void profileAfterRegistration();
    void accountNumbersAreTenRandomDigits();
    void passwordsAreStoredAsArgon2idHashes();
    void repeatedWrongPasswordsAreThrottled();
    void guessesCountPerAccountWhicheverNameIsTyped();
    void unknownNamesAreThrottledPerAddress();
    void registrationsAreThrottledPerAddress();
    void hashingLeavesTheEventLoopFree();
};

void AccountsTest::registration_data()
{
    // The types given here must match both the values streamed into the rows and the QFETCH calls
    // in registration().
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Bodies are raw text, so rows can hold a null or a value of the wrong type exactly as a
    // client might send it. The successful rows share one address, because registration() compares
    // the returned e-mail with that fixed value; their message column is not looked at.
    QTest::addRow("complete") << R"({"email":"li@example.com","password":"12345678","display_name":"小李"})"_ba << 201 << QString();
    QTest::addRow("without display name") << R"({"email":"li@example.com","password":"12345678"})"_ba << 201 << QString();
    QTest::addRow("email trimmed") << R"({"email":"  li@example.com ","password":"12345678"})"_ba << 201 << QString();
    // An absent field and a null one get the same "missing" answer, as the password row below
    // shows, while a value of another type gets a type error.
    QTest::addRow("email missing") << R"({"password":"12345678"})"_ba << 400 << u"缺少字段：email"_s;
    QTest::addRow("email without @") << R"({"email":"li.example.com","password":"12345678"})"_ba << 400 << u"请输入正确邮箱"_s;
    QTest::addRow("email with two @") << R"({"email":"li@ex@ample.com","password":"12345678"})"_ba << 400 << u"请输入正确邮箱"_s;
    QTest::addRow("email not a string") << R"({"email":42,"password":"12345678"})"_ba << 400 << u"字段类型错误：email"_s;
    // Seven characters are one too few; the accepted rows use exactly eight, so both sides of the
    // limit are covered.
    QTest::addRow("password of 7") << R"({"email":"li@example.com","password":"1234567"})"_ba << 400 << u"密码至少 8 位"_s;
    QTest::addRow("password null") << R"({"email":"li@example.com","password":null})"_ba << 400 << u"缺少字段：password"_s;
    // Leaving the display name out is accepted above, but one that is blank after trimming is
    // refused.
    QTest::addRow("display name blank") << R"({"email":"li@example.com","password":"12345678","display_name":"  "})"_ba << 400 << u"请输入你的称呼"_s;
    QTest::addRow("display name not text") << R"({"email":"li@example.com","password":"12345678","display_name":[]})"_ba << 400
                                           << u"字段类型错误：display_name"_s;
}

void AccountsTest::registration()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, message);

    TestService server;
    const TestReply reply = server.send("POST", u"/api/v1/auth/register"_s, body);
    QCOMPARE(reply.status, status);
    // Refused rows end here, since the checks below need tokens that only a 201 carries.
    if (status != 201) {
        QCOMPARE(reply.errorMessage(), message);
        return;
    }
    const QJsonObject data = reply.data();
    QVERIFY(!data.value(u"access_token"_s).toString().isEmpty());
    QVERIFY(!data.value(u"refresh_token"_s).toString().isEmpty());
    // For the row with spaces around the address this also shows that the trimmed form was stored.
    QCOMPARE(data.value(u"profile"_s).toObject().value(u"email"_s).toString(), u"li@example.com"_s);
    // The issued access token opens the profile right away.
    QCOMPARE(server.get(u"/api/v1/me"_s, data.value(u"access_token"_s).toString()).status, 200);
}

void AccountsTest::registeringATakenEmailIsRefused()
{
    TestService server;
    server.registerAccount(u"li@example.com"_s);
    // Only the letter case of the address differs, so a 409 shows that addresses are compared
    // without regard to case. The other password makes no difference to the refusal.
    const TestReply reply = server.post(u"/api/v1/auth/register"_s, {{u"email"_s, u"LI@Example.com"_s}, {u"password"_s, u"another-password"_s}});
    QCOMPARE(reply.status, 409);
    QCOMPARE(reply.errorMessage(), u"该邮箱已注册"_s);
}

void AccountsTest::signIn_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::addRow("e-mail") << u"wang@example.com"_s << u"wang-password"_s << 200 << QString();
    QTest::addRow("e-mail in other case") << u"Wang@EXAMPLE.com"_s << u"wang-password"_s << 200 << QString();
    QTest::addRow("e-mail with spaces") << u" wang@example.com "_s << u"wang-password"_s << 200 << QString();
    QTest::addRow("user name") << u"wang.wu"_s << u"wang-password"_s << 200 << QString();
    QTest::addRow("user name in other case") << u"Wang.Wu"_s << u"wang-password"_s << 200 << QString();
    // A wrong password and an unknown name must give the same status and text; otherwise the
    // answer would tell a stranger which accounts exist.
    QTest::addRow("wrong password") << u"wang.wu"_s << u"wang-passworD"_s << 401 << u"账号或密码错误"_s;
    // Spaces around the login name are ignored, as in the row above with the e-mail, but a
    // password counts character by character.
    QTest::addRow("password with a trailing space") << u"wang.wu"_s << u"wang-password "_s << 401 << u"账号或密码错误"_s;
    QTest::addRow("unknown name") << u"nobody"_s << u"wang-password"_s << 401 << u"账号或密码错误"_s;
    QTest::addRow("unknown e-mail") << u"nobody@example.com"_s << u"wang-password"_s << 401 << u"账号或密码错误"_s;
    // A name that is blank after trimming is a malformed request, so it gets 400 and not the 401
    // of a failed sign-in.
    QTest::addRow("empty login") << u"   "_s << u"wang-password"_s << 400 << u"请输入用户名或邮箱"_s;
}

void AccountsTest::signIn()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, message);

    TestService server;
    AccountStore::CreateError error;
    // The account goes straight into the store because the registration requests in these tests
    // carry no user name, and half of the rows depend on one.
    const auto account = server.service().accounts().create(u"wang@example.com"_s, u"wang.wu"_s, u"老王"_s,
                                                            server.service().passwordHasher().hash(u"wang-password"_s), server.now(), &error);
    QVERIFY(account);

    const TestReply reply = server.post(u"/api/v1/auth/login"_s, {{u"login"_s, login}, {u"password"_s, password}});
    QCOMPARE(reply.status, status);
    if (status == 200) {
        // Whichever name was typed, the profile must be that of the account created above.
        QCOMPARE(reply.data().value(u"profile"_s).toObject().value(u"account"_s).toString(), account->accountNumber);
        QCOMPARE(server.get(u"/api/v1/me"_s, reply.data().value(u"access_token"_s).toString()).status, 200);
    } else {
        QCOMPARE(reply.errorMessage(), message);
        // A refusal must not carry a data object at all, so no token can slip out beside the
        // error.
        QVERIFY(!reply.json.contains(u"data"_s));
    }
}

void AccountsTest::profileAfterRegistration()
{
    TestService server;
    const TestSession session = server.registerAccount(u"zhao@example.com"_s, u"zhao-password"_s, u"  小赵 "_s);
    const TestReply reply = server.get(u"/api/v1/me"_s, session.accessToken);
    QCOMPARE(reply.status, 200);
    const QJsonObject profile = reply.data();
    QCOMPARE(profile.value(u"account"_s).toString(), session.account);
    // The name was registered with spaces on both sides and comes back trimmed.
    QCOMPARE(profile.value(u"display_name"_s).toString(), u"小赵"_s);
    QCOMPARE(profile.value(u"email"_s).toString(), u"zhao@example.com"_s);
    // The stored hash must not leak into the profile that clients read.
    QVERIFY(!profile.contains(u"password_hash"_s));
}

void AccountsTest::accountNumbersAreTenRandomDigits()
{
    ServiceConfig config;
    // The 25 registrations below come from one address, so the limit is raised well above that
    // number to keep the throttle out of this test.
    config.registrationsPerAddress = 100;
    TestService server(config);
    // The first digit may not be 0, which puts the numbers between 1000000000 and 9999999999. They
    // stay ten digits long even if something treats them as integers.
    static const QRegularExpression tenDigits(u"^[1-9][0-9]{9}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 25; ++i) {
        const TestSession session = server.registerAccount(u"user%1@example.com"_s.arg(i), u"password-%1"_s.arg(i));
        QVERIFY2(tenDigits.match(session.account).hasMatch(), qPrintable(session.account));
        seen.insert(session.account);
    }
    // A set drops duplicates, so a size of 25 means that no number was given twice.
    QCOMPARE(seen.size(), 25);
}

void AccountsTest::passwordsAreStoredAsArgon2idHashes()
{
    TestService server;
    server.registerAccount(u"sun@example.com"_s, u"sun-secret-password"_s);
    // The database is read directly because the interface does not show the hash. It holds a
    // single account, so the first row is the right one.
    QSqlQuery query = server.service().database().prepare(u"SELECT password_hash FROM accounts"_s);
    Database::exec(query);
    QVERIFY(query.next());
    const QString stored = query.value(0).toString();
    // An encoded Argon2 hash names its variant at the front, so the prefix tells which algorithm
    // was used without checking the hash itself.
    QVERIFY2(stored.startsWith(u"$argon2id$"_s), qPrintable(stored));
    QVERIFY(!stored.contains(u"sun-secret-password"_s));
}

void AccountsTest::repeatedWrongPasswordsAreThrottled()
{
    TestService server;
    server.registerAccount(u"qian@example.com"_s, u"qian-password"_s);
    // Five wrong guesses are still answered with 401. The sixth attempt has the right password and
    // gets 429, so the limit applies before a correct password can help.
    for (int i = 0; i < 5; ++i) {
        const TestReply wrong = server.post(u"/api/v1/auth/login"_s, {{u"login"_s, u"qian@example.com"_s}, {u"password"_s, u"guess-%1"_s.arg(i)}});
        QCOMPARE(wrong.status, 401);
    }
    const QJsonObject right{{u"login"_s, u"qian@example.com"_s}, {u"password"_s, u"qian-password"_s}};
    QCOMPARE(server.post(u"/api/v1/auth/login"_s, right).status, 429);
    // Once the window has passed the right password works again.
    server.advance(16 * 60);
    // The clock has moved by 960 seconds, so this holds as long as the window is shorter than
    // that.
    QCOMPARE(server.post(u"/api/v1/auth/login"_s, right).status, 200);
}

void AccountsTest::guessesCountPerAccountWhicheverNameIsTyped()
{
    TestService server;
    AccountStore::CreateError error = AccountStore::CreateError::None;
    QVERIFY(server.service().accounts().create(u"sun@example.com"_s, u"sun"_s, u"小孙"_s, server.service().passwordHasher().hash(u"sun-password"_s),
                                               server.now(), &error));
    // Three guesses by e-mail and two by user name are five for the account.
    for (const QString &name : {u"sun@example.com"_s, u"SUN@example.com"_s, u"sun@example.com"_s, u"sun"_s, u"Sun"_s})
        QCOMPARE(server.post(u"/api/v1/auth/login"_s, {{u"login"_s, name}, {u"password"_s, u"wrong-guess"_s}}).status, 401);
    // If guesses were counted by the name as typed, neither name would have reached five and this
    // sign-in would succeed. Both names are tried, since both must be locked together.
    QCOMPARE(server.post(u"/api/v1/auth/login"_s, {{u"login"_s, u"sun"_s}, {u"password"_s, u"sun-password"_s}}).status, 429);
    QCOMPARE(server.post(u"/api/v1/auth/login"_s, {{u"login"_s, u"sun@example.com"_s}, {u"password"_s, u"sun-password"_s}}).status, 429);
}

void AccountsTest::unknownNamesAreThrottledPerAddress()
{
    TestService server;
    server.registerAccount(u"zhou@example.com"_s, u"zhou-password"_s);
    // A new name for every try still adds up for the address.
    int refused = 0;
    // Tries 0 to 49 are fifty failures answered with 401, and the fifty-first, with i = 50, is
    // refused. Meanwhile 0 in `refused` means "not yet", which also ends the loop at the first
    // 429.
    for (int i = 0; i < 51 && refused == 0; ++i) {
        const TestReply reply = server.post(u"/api/v1/auth/login"_s, {{u"login"_s, u"nobody%1"_s.arg(i)}, {u"password"_s, u"whatever-1"_s}});
        if (reply.status == 429)
            refused = i;
        else
            QCOMPARE(reply.status, 401);
    }
    QCOMPARE(refused, 50);
    // Then even the right password waits for the window to pass.
    const QJsonObject right{{u"login"_s, u"zhou@example.com"_s}, {u"password"_s, u"zhou-password"_s}};
    // This account has had no wrong guess of its own, so the refusal can only come from the count
    // for the address.
    QCOMPARE(server.post(u"/api/v1/auth/login"_s, right).status, 429);
    server.advance(16 * 60);
    QCOMPARE(server.post(u"/api/v1/auth/login"_s, right).status, 200);
}

void AccountsTest::registrationsAreThrottledPerAddress()
{
    ServiceConfig config;
    // Small limits keep the test short: three registrations fit into 600 seconds, the fourth does
    // not.
    config.registrationsPerAddress = 3;
    config.registrationWindowSeconds = 600;
    TestService server(config);
    for (int i = 0; i < 3; ++i)
        server.registerAccount(u"wu%1@example.com"_s.arg(i));
    // The first three took wu0 to wu2, so wu3 is a free address and a refusal cannot be the 409
    // for a taken one.
    const QJsonObject fourth{{u"email"_s, u"wu3@example.com"_s}, {u"password"_s, u"wu-password"_s}};
    const TestReply refused = server.post(u"/api/v1/auth/register"_s, fourth);
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.json.value(u"error"_s).toObject().value(u"code"_s).toString(), u"too_many_requests"_s);
    server.advance(601);
    // 601 seconds is just past the window. The same body now succeeds, which also shows that the
    // refused attempt left no account behind.
    QCOMPARE(server.post(u"/api/v1/auth/register"_s, fourth).status, 201);
}

void AccountsTest::hashingLeavesTheEventLoopFree()
{
    // Real cost, one worker and room for one more: two registrations are
    // taken, the third is told the service is busy, and a request that needs
    // no hashing is answered while they are worked on.
    ServiceConfig config;
    config.hashWorkers = 1;
    config.hashQueue = 1;
    // The minimum cost that TestService normally uses would finish too quickly to show whether
    // hashing blocks other requests.
    TestService server(config, PasswordHasher::Cost::Interactive);

    QList<QNetworkReply *> registrations;
    for (int i = 0; i < 3; ++i) {
        QNetworkRequest request(server.url(u"/api/v1/auth/register"_s));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        const QJsonObject body{{u"email"_s, u"zheng%1@example.com"_s.arg(i)}, {u"password"_s, u"zheng-password"_s}};
        // Posted directly and not through send(), which would wait for each answer and so never
        // have two registrations running at once.
        registrations.append(server.network().post(request, QJsonDocument(body).toJson()));
    }
    // Let all three reach the service before anything else.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(registrations.cbegin(), registrations.cend(), [](QNetworkReply *r) { return r->isFinished(); }), 5000);
    // The first reply to finish should be the refused one, as it waits for no hash. This request
    // has no token, so it is answered with 401 while the other two are still being worked on.
    const TestReply profile = server.get(u"/api/v1/me"_s);
    QCOMPARE(profile.status, 401);
    // Recorded now, because the loop below waits until the replies have finished. It is checked
    // last, after the statuses, so that a wrong set of answers is reported first.
    const bool registrationsStillRunning = std::any_of(registrations.cbegin(), registrations.cend(), [](QNetworkReply *r) { return !r->isFinished(); });

    for (QNetworkReply *reply : std::as_const(registrations))
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QList<int> statuses;
    for (QNetworkReply *reply : std::as_const(registrations)) {
        statuses.append(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        if (statuses.last() == 503)
            QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(u"error"_s).toObject().value(u"code"_s).toString(), u"service_busy"_s);
        reply->deleteLater();
    }
    // Which of the three is turned away depends on their order of arrival, so only the sorted
    // statuses are compared.
    std::sort(statuses.begin(), statuses.end());
    QCOMPARE(statuses, (QList<int>{201, 201, 503}));
    QVERIFY2(registrationsStillRunning, "the profile request waited for the hashing");
}

// This main() provides an event loop without a GUI, which the network classes need. The moc
// include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(AccountsTest)
#include "tst_accounts.moc"
