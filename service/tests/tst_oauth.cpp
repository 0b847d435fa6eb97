/*
 * Drives the authorization endpoints of a test service, mostly through requests, with direct calls
 * for the PKCE challenge and the building of callback addresses. init() gives each row a new
 * service with one application, one signed-in person and one account that already has a user name.
 * Most flows start from the valid body made by approval(), change one member, and read the
 * one-time code from the returned redirect with codeFrom(). To redeem a code, a test must keep the
 * PkcePair whose challenge went into the approval, since the exchange needs its verifier.
 */
#include "accounts/accountstore.h"
#include "authorization/authorizationcodes.h"
#include "authorization/redirecturi.h"
#include "testservice.h"

#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Authorizing external applications: the public lookup, approval, the quick
// account, and the exchange of the one-time code with its PKCE verifier.
class OAuthTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pkceChallengeOfTheStandardExample();
    void callbackParameters_data();
    void callbackParameters();

    void lookup_data();
    void lookup();
    void approvalRequestChecks_data();
    void approvalRequestChecks();
    void approvalReturnsTheRedirectWithCodeAndState_data();
    void approvalReturnsTheRedirectWithCodeAndState();
    void codeExchange_data();
    void codeExchange();
    void codeExchangeAcceptsAForm();
    void quickAccount_data();
    void quickAccount();
    void quickAccountCodeNamesTheAccount();

private:
    // Builds a complete, valid approval body, so a row that changes one member knows what caused
    // the refusal.
    QJsonObject approval(const QString &redirectUri, const QString &state, const QString &challenge) const;
    QString codeFrom(const QString &redirectTo) const;

    std::unique_ptr<TestService> m_server;
    // Result of registering the application in init(). Tests need its generated client id, which
    // is not known when the data rows are built.
    CreatedApplication m_app;
    // The account that approves requests. Its access token authorizes them, and its account number
    // is what a redeemed code must return.
    TestSession m_person;
};

void OAuthTest::init()
{
    m_server = std::make_unique<TestService>();
    // Three kinds of callback: without a query, with a query to be kept, and with a state
    // parameter of its own that the real state must replace.
    m_app = m_server->addApplication(u"演示应用"_s, {u"demoapp://callback"_s, u"https://app.example.com/cb?from=app"_s, u"demoapp://cb?state=old&x=1"_s});
    m_person = m_server->registerAccount(u"person@example.com"_s, u"person-password"_s);
    // Written straight into the store with a known password, so the quick account rows can meet a
    // user name that is already taken.
    auto existing = m_server->service().accounts().create(QString(), u"old.friend"_s, u"老朋友"_s,
                                                          m_server->service().passwordHasher().hash(u"friend-password"_s), m_server->now(), nullptr);
    QVERIFY(existing);
}

void OAuthTest::cleanup()
{
    m_server.reset();
}

// The code_challenge_method is fixed to S256, the one method the service accepts. Other values are
// put in by the rows that expect a refusal.
QJsonObject OAuthTest::approval(const QString &redirectUri, const QString &state, const QString &challenge) const
{
    return {
        {u"client_id"_s, m_app.application.clientId}, {u"redirect_uri"_s, redirectUri}, {u"state"_s, state}, {u"code_challenge"_s, challenge},
        {u"code_challenge_method"_s, u"S256"_s},
    };
}

// Decodes the value fully, so it can go straight into a JSON body. Without a code parameter the
// result is empty.
QString OAuthTest::codeFrom(const QString &redirectTo) const
{
    return QUrlQuery(QUrl(redirectTo)).queryItemValue(u"code"_s, QUrl::FullyDecoded);
}

// Compares against a known pair. The other tests take verifier and challenge from
// PkcePair::generate(), so this is where the derivation itself is pinned to a fixed value.
void OAuthTest::pkceChallengeOfTheStandardExample()
{
    // The worked example of RFC 7636, appendix B.
    QCOMPARE(AuthorizationCodes::challengeFor(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s), u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
}

void OAuthTest::callbackParameters_data()
{
    QTest::addColumn<QString>("redirectUri");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("expected");

    // Parameters missing from the address are appended in the order the caller lists them, here
    // code before state.
    QTest::addRow("no query") << u"demoapp://callback"_s << u"s1"_s << u"demoapp://callback?code=C&state=s1"_s;
    QTest::addRow("query kept in front") << u"demoapp://return?from=app"_s << u"s1"_s << u"demoapp://return?from=app&code=C&state=s1"_s;
    // The old value is replaced where it stands and x keeps its place. Only code is new, so it
    // goes to the end.
    QTest::addRow("existing state overwritten in place") << u"demoapp://cb?state=old&x=1"_s << u"s1"_s << u"demoapp://cb?state=s1&x=1&code=C"_s;
    // The first code takes the new value and the second is dropped. Otherwise a receiver could
    // read the stale b.
    QTest::addRow("repeated key collapses") << u"demoapp://cb?code=a&y=2&code=b"_s << u"s"_s << u"demoapp://cb?code=C&y=2&state=s"_s;
    // A bare plus could be read back as a space, and a bare & or = would split the state into
    // further parameters, so all of them are escaped.
    QTest::addRow("plus and space encoded") << u"demoapp://cb"_s << u"a+b c&d=e"_s << u"demoapp://cb?code=C&state=a%2Bb%20c%26d%3De"_s;
    QTest::addRow("non-ASCII state") << u"https://app.example.com/cb"_s << u"状态"_s << u"https://app.example.com/cb?code=C&state=%E7%8A%B6%E6%80%81"_s;
    // A key without an equals sign must come back in exactly that form, not as flag= with an empty
    // value.
    QTest::addRow("key without value kept") << u"demoapp://cb?flag&x=1"_s << u"s"_s << u"demoapp://cb?flag&x=1&code=C&state=s"_s;
}

void OAuthTest::callbackParameters()
{
    QFETCH(QString, redirectUri);
    QFETCH(QString, state);
    QFETCH(QString, expected);
    QCOMPARE(RedirectUri::withParameters(redirectUri, {{u"code"_s, u"C"_s}, {u"state"_s, state}}), expected);
}

void OAuthTest::lookup_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // An empty client id stands for the registered application, whose id is generated in init().
    QTest::addRow("registered") << QString() << u"redirect_uri=demoapp%3A%2F%2Fcallback"_s << 200 << QString();
    QTest::addRow("registered, with its query") << QString() << u"redirect_uri=https%3A%2F%2Fapp.example.com%2Fcb%3Ffrom%3Dapp"_s << 200 << QString();
    QTest::addRow("scheme and host case do not matter") << QString() << u"redirect_uri=DemoApp%3A%2F%2FCallback"_s << 200 << QString();
    QTest::addRow("unknown client") << u"app_unknown"_s << u"redirect_uri=demoapp%3A%2F%2Fcallback"_s << 404 << u"应用不存在或已停用"_s;
    QTest::addRow("path differs") << QString() << u"redirect_uri=demoapp%3A%2F%2Fcallback%2Fx"_s << 400 << u"回调地址未在该应用中登记"_s;
    // The query is part of the registered address: from=evil does not match from=app, although
    // everything before it is equal.
    QTest::addRow("query differs") << QString() << u"redirect_uri=https%3A%2F%2Fapp.example.com%2Fcb%3Ffrom%3Devil"_s << 400 << u"回调地址未在该应用中登记"_s;
    // The address has to match as a whole. The host call is just the beginning of callback and is
    // refused.
    QTest::addRow("prefix of a registered one") << QString() << u"redirect_uri=demoapp%3A%2F%2Fcall"_s << 400 << u"回调地址未在该应用中登记"_s;
    QTest::addRow("other scheme") << QString() << u"redirect_uri=evilapp%3A%2F%2Fcallback"_s << 400 << u"回调地址未在该应用中登记"_s;
    QTest::addRow("redirect missing") << QString() << QString() << 400 << u"缺少参数：redirect_uri"_s;
}

void OAuthTest::lookup()
{
    QFETCH(QString, clientId);
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, message);

    const QString id = clientId.isEmpty() ? m_app.application.clientId : clientId;
    // Both values go in with a single arg() call, so escapes such as %3A in the query are not
    // taken for place markers.
    const TestReply reply = m_server->get(u"/oauth/v1/applications/%1?%2"_s.arg(id, query));
    QCOMPARE(reply.status, status);
    if (status != 200) {
        QCOMPARE(reply.errorMessage(), message);
        return;
    }
    QCOMPARE(reply.data().value(u"name"_s).toString(), u"演示应用"_s);
    QCOMPARE(reply.data().value(u"description"_s).toString(), u"测试用的应用"_s);
    // The lookup is sent without an access token, so its reply must not carry a tsk_ key.
    QVERIFY(!reply.body.contains("tsk_"));
}

void OAuthTest::approvalRequestChecks_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::addRow("method plain") << u"code_challenge_method"_s << QJsonValue(u"plain"_s) << 400 << u"仅支持 S256 方式的 code_challenge"_s;
    // The method name is compared with its case, so s256 is refused just like plain.
    QTest::addRow("method lower case") << u"code_challenge_method"_s << QJsonValue(u"s256"_s) << 400 << u"仅支持 S256 方式的 code_challenge"_s;
    QTest::addRow("challenge too short") << u"code_challenge"_s << QJsonValue(u"abc"_s) << 400 << u"code_challenge 格式无效"_s;
    QTest::addRow("state empty") << u"state"_s << QJsonValue(QString()) << 400 << u"缺少字段：state"_s;
    // Undefined stands for a member that is left out. It gives the same message as an empty state.
    QTest::addRow("state missing") << u"state"_s << QJsonValue(QJsonValue::Undefined) << 400 << u"缺少字段：state"_s;
    QTest::addRow("client unknown") << u"client_id"_s << QJsonValue(u"app_nobody"_s) << 404 << u"应用不存在或已停用"_s;
    QTest::addRow("redirect not registered") << u"redirect_uri"_s << QJsonValue(u"https://evil.example.com/cb"_s) << 400 << u"回调地址未在该应用中登记"_s;
    QTest::addRow("redirect not text") << u"redirect_uri"_s << QJsonValue(7) << 400 << u"字段类型错误：redirect_uri"_s;
}

void OAuthTest::approvalRequestChecks()
{
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(int, status);
    QFETCH(QString, message);

    QJsonObject body = approval(u"demoapp://callback"_s, u"s1"_s, PkcePair::generate().challenge);
    // An undefined value removes the member, any other value replaces it. The rest of the body
    // stays valid, so only this change can cause the refusal.
    if (value.isUndefined())
        body.remove(member);
    else
        body.insert(member, value);

    // The shared checks are first tried as a signed-in person, then below without a token but with
    // a user name and password.
    const TestReply authorize = m_server->post(u"/api/v1/oauth/authorize"_s, body, m_person.accessToken);
    QCOMPARE(authorize.status, status);
    QCOMPARE(authorize.errorMessage(), message);

    // The quick account shares these checks.
    body.insert(u"username"_s, u"new.person"_s);
    body.insert(u"password"_s, u"new-password"_s);
    const TestReply quick = m_server->post(u"/oauth/v1/quick-account"_s, body);
    QCOMPARE(quick.status, status);
    QCOMPARE(quick.errorMessage(), message);
    // A refused approval must not leave an account behind, even though name and password alone
    // would have been enough to create one.
    QVERIFY(!m_server->service().accounts().findByUsername(u"new.person"_s));
}

void OAuthTest::approvalReturnsTheRedirectWithCodeAndState_data()
{
    QTest::addColumn<QString>("redirectUri");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("expectedPrefix");
    QTest::addColumn<QStringList>("expectedKeys");

    // The prefix stops at code= because the code differs with each approval. What follows it is
    // checked through the parsed query.
    QTest::addRow("custom scheme") << u"demoapp://callback"_s << u"s1"_s << u"demoapp://callback?code="_s << QStringList{u"code"_s, u"state"_s};
    QTest::addRow("web address keeps its query") << u"https://app.example.com/cb?from=app"_s << u"xyz"_s << u"https://app.example.com/cb?from=app&code="_s
                                                 << QStringList{u"from"_s, u"code"_s, u"state"_s};
    // Here state is expected before code, since it is overwritten where the registered address
    // already had it.
    QTest::addRow("registered state replaced") << u"demoapp://cb?state=old&x=1"_s << u"new state+1"_s << u"demoapp://cb?state=new%20state%2B1&x=1&code="_s
                                               << QStringList{u"state"_s, u"x"_s, u"code"_s};
}

void OAuthTest::approvalReturnsTheRedirectWithCodeAndState()
{
    QFETCH(QString, redirectUri);
    QFETCH(QString, state);
    QFETCH(QString, expectedPrefix);
    QFETCH(QStringList, expectedKeys);

    // Only the challenge is used: this test stops at the redirect and does not redeem the code.
    const PkcePair pkce = PkcePair::generate();
    const TestReply reply = m_server->post(u"/api/v1/oauth/authorize"_s, approval(redirectUri, state, pkce.challenge), m_person.accessToken);
    QCOMPARE(reply.status, 200);
    const QString redirectTo = reply.data().value(u"redirect_to"_s).toString();
    QVERIFY2(redirectTo.startsWith(expectedPrefix), qPrintable(redirectTo));

    // The braces matter: with parentheses this line would declare a function instead of a
    // variable.
    const QUrlQuery query{QUrl(redirectTo)};
    QStringList keys;
    for (const auto &[key, value] : query.queryItems())
        keys.append(key);
    // Comparing the complete key list catches a duplicated state or a lost parameter, which
    // looking up single values would miss.
    QCOMPARE(keys, expectedKeys);
    // Full decoding turns new%20state%2B1 back into "new state+1", so the application gets exactly
    // the state it sent.
    QCOMPARE(query.queryItemValue(u"state"_s, QUrl::FullyDecoded), state);
    QVERIFY(codeFrom(redirectTo).size() >= 43);
}

void OAuthTest::codeExchange_data()
{
    // Names the one thing codeExchange() alters before redeeming. An empty value leaves the
    // exchange valid.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::addRow("right verifier") << QString() << 200 << QString();
    QTest::addRow("wrong verifier") << u"verifier"_s << 400 << u"code_verifier 校验失败"_s;
    QTest::addRow("verifier of the wrong shape") << u"short verifier"_s << 400 << u"code_verifier 校验失败"_s;
    // The other address is registered for the same application, yet it is refused: the exchange
    // must repeat the one the code was issued for.
    QTest::addRow("other registered redirect") << u"redirect"_s << 400 << u"redirect_uri 与授权时不一致"_s;
    // Gives the same text as a made-up code, so the other application does not learn that the code
    // exists.
    QTest::addRow("another application") << u"client"_s << 400 << u"授权码无效或已过期"_s;
    QTest::addRow("unknown client") << u"unknown client"_s << 401 << u"应用不存在或已停用"_s;
    QTest::addRow("made-up code") << u"code"_s << 400 << u"授权码无效或已过期"_s;
    QTest::addRow("after five minutes") << u"late"_s << 400 << u"授权码无效或已过期"_s;
    QTest::addRow("code missing") << u"no code"_s << 400 << u"缺少字段：code"_s;
}

void OAuthTest::codeExchange()
{
    QFETCH(QString, change);
    QFETCH(int, status);
    QFETCH(QString, message);

    const PkcePair pkce = PkcePair::generate();
    const TestReply approved = m_server->post(u"/api/v1/oauth/authorize"_s, approval(u"demoapp://callback"_s, u"s1"_s, pkce.challenge), m_person.accessToken);
    QCOMPARE(approved.status, 200);
    const QString code = codeFrom(approved.data().value(u"redirect_to"_s).toString());

    QJsonObject exchange{
        {u"client_id"_s, m_app.application.clientId},
        {u"code"_s, code},
        {u"code_verifier"_s, pkce.verifier},
        {u"redirect_uri"_s, u"demoapp://callback"_s},
    };
    // Each branch spoils a single member. The client case registers a second application with the
    // same callback, so nothing but the owner of the code differs. The late case leaves the body
    // alone and moves the clock 5 * 60 + 1 = 301 seconds past the approval.
    if (change == u"verifier"_s)
        exchange.insert(u"code_verifier"_s, PkcePair::generate().verifier);
    else if (change == u"short verifier"_s)
        exchange.insert(u"code_verifier"_s, u"abc"_s);
    else if (change == u"redirect"_s)
        exchange.insert(u"redirect_uri"_s, u"https://app.example.com/cb?from=app"_s);
    else if (change == u"client"_s)
        exchange.insert(u"client_id"_s, m_server->addApplication(u"别的应用"_s, {u"demoapp://callback"_s}).application.clientId);
    else if (change == u"unknown client"_s)
        exchange.insert(u"client_id"_s, u"app_nobody"_s);
    else if (change == u"code"_s)
        exchange.insert(u"code"_s, u"made-up-code"_s);
    else if (change == u"late"_s)
        m_server->advance(5 * 60 + 1);
    else if (change == u"no code"_s)
        exchange.remove(u"code"_s);

    const TestReply reply = m_server->post(u"/oauth/v1/token"_s, exchange);
    QCOMPARE(reply.status, status);
    if (status == 200) {
        QCOMPARE(reply.data().value(u"account"_s).toString(), m_person.account);
    } else {
        QCOMPARE(reply.errorMessage(), message);
        // A refusal must not reveal whose code it was, so the account number may not appear
        // anywhere in the body.
        QVERIFY(!reply.body.contains(m_person.account.toUtf8()));
    }

    // Whatever happened, a code works at most once: even the right verifier
    // cannot use it now.
    exchange.insert(u"client_id"_s, m_app.application.clientId);
    exchange.insert(u"code"_s, code);
    exchange.insert(u"code_verifier"_s, pkce.verifier);
    exchange.insert(u"redirect_uri"_s, u"demoapp://callback"_s);
    // False for the three requests that never reach the real code: the client is unknown, the code
    // is another one, or it is missing. In those rows the retry succeeds with 200. A wrong
    // verifier, redirect or application uses the code up, and the retry gets 400.
    const bool attempted = change != u"unknown client"_s && change != u"code"_s && change != u"no code"_s;
    const TestReply again = m_server->post(u"/oauth/v1/token"_s, exchange);
    if (status == 200 || attempted) {
        QCOMPARE(again.status, 400);
        QCOMPARE(again.errorMessage(), u"授权码无效或已过期"_s);
    } else {
        QCOMPARE(again.status, 200);
    }
}

// The same exchange as a form post. It also carries grant_type, which the JSON exchanges leave
// out, and it must return the same account.
void OAuthTest::codeExchangeAcceptsAForm()
{
    const PkcePair pkce = PkcePair::generate();
    const TestReply approved = m_server->post(u"/api/v1/oauth/authorize"_s, approval(u"demoapp://callback"_s, u"s1"_s, pkce.challenge), m_person.accessToken);
    QUrlQuery form;
    form.addQueryItem(u"grant_type"_s, u"authorization_code"_s);
    form.addQueryItem(u"client_id"_s, m_app.application.clientId);
    form.addQueryItem(u"code"_s, codeFrom(approved.data().value(u"redirect_to"_s).toString()));
    form.addQueryItem(u"code_verifier"_s, pkce.verifier);
    form.addQueryItem(u"redirect_uri"_s, u"demoapp://callback"_s);
    // The empty braces mean that no token is sent. The last argument sets the content type that
    // tells the service to read a form.
    const TestReply reply = m_server->send("POST", u"/oauth/v1/token"_s, form.toString(QUrl::FullyEncoded).toUtf8(), {}, "application/x-www-form-urlencoded");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.data().value(u"account"_s).toString(), m_person.account);
}

void OAuthTest::quickAccount_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QJsonValue>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    // Tells whether the request made the account or signed in to an existing one. It is compared
    // only when the status is 200.
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("message");

    // Means that the e-mail member is left out of the body altogether. An explicit null is a
    // separate row and must work the same way.
    const QJsonValue none(QJsonValue::Undefined);
    QTest::addRow("new name") << u"new.person"_s << none << u"new-password"_s << 200 << true << QString();
    QTest::addRow("new name with e-mail") << u"new_person-2"_s << QJsonValue(u"new@example.com"_s) << u"new-password"_s << 200 << true << QString();
    QTest::addRow("null e-mail is none") << u"new.person"_s << QJsonValue(QJsonValue::Null) << u"new-password"_s << 200 << true << QString();
    // 1 + 31 = 32 characters is accepted, and the row with 1 + 32 = 33 is refused, which fixes the
    // upper limit.
    QTest::addRow("32 characters") << u"a"_s + QString(31, u'b') << none << u"new-password"_s << 200 << true << QString();
    QTest::addRow("existing name, right password") << u"old.friend"_s << none << u"friend-password"_s << 200 << false << QString();
    // User names are matched without regard to case, so this signs in to old.friend instead of
    // creating a second account.
    QTest::addRow("existing name in other case") << u"Old.Friend"_s << none << u"friend-password"_s << 200 << false << QString();
    QTest::addRow("existing name, wrong password") << u"old.friend"_s << none << u"wrong-password"_s << 401 << false << u"用户名或密码错误"_s;
    QTest::addRow("two characters") << u"ab"_s << none << u"new-password"_s << 400 << false << u"用户名格式无效"_s;
    QTest::addRow("33 characters") << u"a"_s + QString(32, u'b') << none << u"new-password"_s << 400 << false << u"用户名格式无效"_s;
    QTest::addRow("leading underscore") << u"_abc"_s << none << u"new-password"_s << 400 << false << u"用户名格式无效"_s;
    // Outer blanks are not trimmed away: the name is refused, so nobody ends up with a name other
    // than the one typed.
    QTest::addRow("untrimmed") << u" abc "_s << none << u"new-password"_s << 400 << false << u"用户名格式无效"_s;
    QTest::addRow("non-ASCII") << u"小明abc"_s << none << u"new-password"_s << 400 << false << u"用户名格式无效"_s;
    // Seven characters, one below the minimum of eight.
    QTest::addRow("short password for a new name") << u"new.person"_s << none << u"1234567"_s << 400 << false << u"密码至少 8 位"_s;
    QTest::addRow("e-mail without @") << u"new.person"_s << QJsonValue(u"new.example.com"_s) << u"new-password"_s << 400 << false << u"请输入正确邮箱"_s;
    // Differs from the address registered in init() only in its capital P, so the check for a
    // taken address ignores case.
    QTest::addRow("e-mail held by another account") << u"new.person"_s << QJsonValue(u"Person@example.com"_s) << u"new-password"_s << 409 << false
                                                    << u"该邮箱已被其他账号使用"_s;
}

void OAuthTest::quickAccount()
{
    QFETCH(QString, username);
    QFETCH(QJsonValue, email);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(bool, created);
    QFETCH(QString, message);

    QJsonObject body = approval(u"demoapp://callback"_s, u"quick-state"_s, PkcePair::generate().challenge);
    body.insert(u"username"_s, username);
    // Tells a missing member from a null one: null is still inserted, and only the undefined value
    // is skipped.
    if (!email.isUndefined())
        body.insert(u"email"_s, email);
    body.insert(u"password"_s, password);

    const TestReply reply = m_server->post(u"/oauth/v1/quick-account"_s, body);
    QCOMPARE(reply.status, status);
    if (status != 200) {
        QCOMPARE(reply.errorMessage(), message);
        // old.friend is left out because init() created it, so it exists even after a wrong
        // password. For the other refused names no account may be found.
        if (username != u"old.friend"_s)
            QVERIFY(!m_server->service().accounts().findByUsername(username));
        return;
    }
    const QJsonObject data = reply.data();
    QCOMPARE(data.value(u"created"_s).toBool(), created);
    const auto account = m_server->service().accounts().findByUsername(username);
    QVERIFY(account);
    // For Old.Friend the lookup finds the account from init(), so the reply has to name that one.
    QCOMPARE(data.value(u"account"_s).toString(), account->accountNumber);
    // Rows without an e-mail, or with null, have no address to compare.
    if (email.isString())
        QCOMPARE(account->email, email.toString());
    const QString redirectTo = data.value(u"redirect_to"_s).toString();
    QVERIFY2(redirectTo.startsWith(u"demoapp://callback?code="_s), qPrintable(redirectTo));
    // The callback used here has no query of its own, so code comes first and state ends the
    // address.
    QVERIFY(redirectTo.endsWith(u"&state=quick-state"_s));
    // The password never travels back to the application.
    QVERIFY(!redirectTo.contains(password));

    // The new account can sign in to the client with its user name.
    QCOMPARE(m_server->post(u"/api/v1/auth/login"_s, {{u"login"_s, username}, {u"password"_s, password}}).status, 200);
}

void OAuthTest::quickAccountCodeNamesTheAccount()
{
    // Unlike quickAccount(), this test keeps the pair, because the exchange below needs the
    // verifier.
    const PkcePair pkce = PkcePair::generate();
    QJsonObject body = approval(u"demoapp://callback"_s, u"s"_s, pkce.challenge);
    body.insert(u"username"_s, u"old.friend"_s);
    body.insert(u"password"_s, u"friend-password"_s);
    const TestReply reply = m_server->post(u"/oauth/v1/quick-account"_s, body);
    QCOMPARE(reply.status, 200);

    const TestReply exchanged = m_server->post(u"/oauth/v1/token"_s,
                                               {{u"client_id"_s, m_app.application.clientId},
                                                {u"code"_s, codeFrom(reply.data().value(u"redirect_to"_s).toString())},
                                                {u"code_verifier"_s, pkce.verifier},
                                                {u"redirect_uri"_s, u"demoapp://callback"_s}});
    QCOMPARE(exchanged.status, 200);
    // Both replies must give the same number: the code is bound to the account that was signed in
    // to, although no access token was involved.
    QCOMPARE(exchanged.data().value(u"account"_s).toString(), reply.data().value(u"account"_s).toString());
}

// Generates a main() for a test without a GUI, which runs init() and cleanup() around each row.
QTEST_GUILESS_MAIN(OAuthTest)
#include "tst_oauth.moc"
