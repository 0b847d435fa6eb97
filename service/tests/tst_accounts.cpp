#include "accountstore.h"
#include "database.h"
#include "testservice.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// Registration, sign-in by e-mail or user name, the profile, and how
// accounts and passwords are kept.
class AccountsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registration_data();
    void registration();
    void registeringATakenEmailIsRefused();
    void signIn_data();
    void signIn();
    void profileAfterRegistration();
    void accountNumbersAreTenRandomDigits();
    void passwordsAreStoredAsArgon2idHashes();
    void repeatedWrongPasswordsAreThrottled();
};

void AccountsTest::registration_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::addRow("complete") << R"({"email":"li@example.com","password":"12345678","display_name":"小李"})"_ba << 201 << QString();
    QTest::addRow("without display name") << R"({"email":"li@example.com","password":"12345678"})"_ba << 201 << QString();
    QTest::addRow("email trimmed") << R"({"email":"  li@example.com ","password":"12345678"})"_ba << 201 << QString();
    QTest::addRow("email missing") << R"({"password":"12345678"})"_ba << 400 << u"缺少字段：email"_s;
    QTest::addRow("email without @") << R"({"email":"li.example.com","password":"12345678"})"_ba << 400 << u"请输入正确邮箱"_s;
    QTest::addRow("email with two @") << R"({"email":"li@ex@ample.com","password":"12345678"})"_ba << 400 << u"请输入正确邮箱"_s;
    QTest::addRow("email not a string") << R"({"email":42,"password":"12345678"})"_ba << 400 << u"字段类型错误：email"_s;
    QTest::addRow("password of 7") << R"({"email":"li@example.com","password":"1234567"})"_ba << 400 << u"密码至少 8 位"_s;
    QTest::addRow("password null") << R"({"email":"li@example.com","password":null})"_ba << 400 << u"缺少字段：password"_s;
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
    if (status != 201) {
        QCOMPARE(reply.errorMessage(), message);
        return;
    }
    const QJsonObject data = reply.data();
    QVERIFY(!data.value(u"access_token"_s).toString().isEmpty());
    QVERIFY(!data.value(u"refresh_token"_s).toString().isEmpty());
    QCOMPARE(data.value(u"profile"_s).toObject().value(u"email"_s).toString(), u"li@example.com"_s);
    // The issued access token opens the profile right away.
    QCOMPARE(server.get(u"/api/v1/me"_s, data.value(u"access_token"_s).toString()).status, 200);
}

void AccountsTest::registeringATakenEmailIsRefused()
{
    TestService server;
    server.registerAccount(u"li@example.com"_s);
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
    QTest::addRow("wrong password") << u"wang.wu"_s << u"wang-passworD"_s << 401 << u"账号或密码错误"_s;
    QTest::addRow("password with a trailing space") << u"wang.wu"_s << u"wang-password "_s << 401 << u"账号或密码错误"_s;
    QTest::addRow("unknown name") << u"nobody"_s << u"wang-password"_s << 401 << u"账号或密码错误"_s;
    QTest::addRow("unknown e-mail") << u"nobody@example.com"_s << u"wang-password"_s << 401 << u"账号或密码错误"_s;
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
    const auto account = server.service().accounts().create(u"wang@example.com"_s, u"wang.wu"_s, u"老王"_s,
                                                            server.service().passwordHasher().hash(u"wang-password"_s), server.now(), &error);
    QVERIFY(account);

    const TestReply reply = server.post(u"/api/v1/auth/login"_s, {{u"login"_s, login}, {u"password"_s, password}});
    QCOMPARE(reply.status, status);
    if (status == 200) {
        QCOMPARE(reply.data().value(u"profile"_s).toObject().value(u"account"_s).toString(), account->accountNumber);
        QCOMPARE(server.get(u"/api/v1/me"_s, reply.data().value(u"access_token"_s).toString()).status, 200);
    } else {
        QCOMPARE(reply.errorMessage(), message);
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
    QCOMPARE(profile.value(u"display_name"_s).toString(), u"小赵"_s);
    QCOMPARE(profile.value(u"email"_s).toString(), u"zhao@example.com"_s);
    QVERIFY(!profile.contains(u"password_hash"_s));
}

void AccountsTest::accountNumbersAreTenRandomDigits()
{
    ServiceConfig config;
    config.registrationsPerAddress = 100;
    TestService server(config);
    static const QRegularExpression tenDigits(u"^[1-9][0-9]{9}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 25; ++i) {
        const TestSession session = server.registerAccount(u"user%1@example.com"_s.arg(i), u"password-%1"_s.arg(i));
        QVERIFY2(tenDigits.match(session.account).hasMatch(), qPrintable(session.account));
        seen.insert(session.account);
    }
    QCOMPARE(seen.size(), 25);
}

void AccountsTest::passwordsAreStoredAsArgon2idHashes()
{
    TestService server;
    server.registerAccount(u"sun@example.com"_s, u"sun-secret-password"_s);
    QSqlQuery query = server.service().database().prepare(u"SELECT password_hash FROM accounts"_s);
    Database::exec(query);
    QVERIFY(query.next());
    const QString stored = query.value(0).toString();
    QVERIFY2(stored.startsWith(u"$argon2id$"_s), qPrintable(stored));
    QVERIFY(!stored.contains(u"sun-secret-password"_s));
}

void AccountsTest::repeatedWrongPasswordsAreThrottled()
{
    TestService server;
    server.registerAccount(u"qian@example.com"_s, u"qian-password"_s);
    for (int i = 0; i < 5; ++i) {
        const TestReply wrong = server.post(u"/api/v1/auth/login"_s, {{u"login"_s, u"qian@example.com"_s}, {u"password"_s, u"guess-%1"_s.arg(i)}});
        QCOMPARE(wrong.status, 401);
    }
    const QJsonObject right{{u"login"_s, u"qian@example.com"_s}, {u"password"_s, u"qian-password"_s}};
    QCOMPARE(server.post(u"/api/v1/auth/login"_s, right).status, 429);
    // Once the window has passed the right password works again.
    server.advance(16 * 60);
    QCOMPARE(server.post(u"/api/v1/auth/login"_s, right).status, 200);
}

QTEST_GUILESS_MAIN(AccountsTest)
#include "tst_accounts.moc"
