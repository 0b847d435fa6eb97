/*
 * Drives the API client against a scripted fake service and checks both directions of each call:
 * the path, query, body and headers it sends, and the values, exceptions or stored tokens it makes
 * of the answer. Each test builds its own fixture, which holds the service, the token store, the
 * session and the client. Answers are scripted before the call, the call's task is awaited, and
 * the requests the service recorded are then compared. Slots ending in _data supply the rows that
 * the slot of the same name fetches by column name.
 */
#include "api/apiexception.h"
#include "authorization/authorizationrequest.h"
#include "signedinfixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Dereferences the parse result unchecked, so the query must be one that tryParse accepts. The
// text is used as given, so callers percent-encode it themselves.
AuthorizationRequest request(const QString &query)
{
    return *AuthorizationRequest::tryParse(QUrl(u"mingjiujiu://authorize?"_s + query));
}

// Builds a page of two messages, m1 and m2. An undefined meta leaves the member out of the payload
// altogether, while a null one is sent as an explicit null, so a test can tell the two cases
// apart.
FakeService::Answer pageAnswer(const QJsonValue &meta)
{
    QJsonObject payload;
    payload.insert(u"data"_s, QJsonArray{QJsonObject{{u"id"_s, u"m1"_s}}, QJsonObject{{u"id"_s, u"m2"_s}}});
    if (!meta.isUndefined()) {
        payload.insert(u"meta"_s, meta);
    }
    return FakeService::json(200, payload);
}
}

// What each endpoint sends and what it takes from the answer.
class EndpointsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Bodies are compared byte for byte, so the order of the members counts. Registering sends the
    // name as "email" instead of "login". An optional holding an empty string still sends
    // "display_name":"", whereas an optional without a value leaves the member out.
    void loginSendsCredentialsInOrderAndSaves_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<std::optional<QString>>("displayName");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("sign in") << false << std::optional<QString>() << u"/api/v1/auth/login"_s << R"({"login":"amy","password":"p w"})"_ba;
        QTest::addRow("register") << true << std::optional(u"小明"_s) << u"/api/v1/auth/register"_s
                                  << R"({"email":"amy","password":"p w","display_name":"小明"})"_ba;
        QTest::addRow("register, empty display name") << true << std::optional(QString()) << u"/api/v1/auth/register"_s
                                                      << R"({"email":"amy","password":"p w","display_name":""})"_ba;
    }

    void loginSendsCredentialsInOrderAndSaves()
    {
        QFETCH(bool, registering);
        QFETCH(std::optional<QString>, displayName);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        SignedInFixture f(false);
        // A2 and R2 differ from the A1 and R1 that a default fixture holds, so a stored R2 can
        // only have come from this answer.
        f.service.script("POST", path, FakeService::tokens(u"A2"_s, u"R2"_s));

        const QJsonObject data
            = awaitTask(f.api->login(registering ? ApiClient::LoginMode::Register : ApiClient::LoginMode::SignIn, u"amy"_s, u"p w"_s, displayName));

        // The login has to be the first request: a call sent ahead of it would be compared here
        // instead and fail the path check.
        const auto sent = f.service.requests().constFirst();
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.body, body);
        QVERIFY(!sent.headers.contains("authorization"));
        QCOMPARE(data.value(u"access_token"_s).toString(), u"A2"_s);
        QVERIFY(f.session->isSignedIn());
        QCOMPARE(f.store.entries.value(u"refresh_token"_s), u"R2"_s);
    }

    // Two answers are queued for one path and used in order. The first login meets the 401 and
    // must surface the service's own message; the second gets a 200 that lacks refresh_token and
    // must fail as well. Neither may store a token, and the 401 must not set off a token refresh.
    void loginFailuresLeaveTheSession()
    {
        SignedInFixture f(false);
        const QString path = u"/api/v1/auth/login"_s;
        f.service.script("POST", path, FakeService::error(401, u"密码错误"_s));
        f.service.script("POST", path, FakeService::json(200, {{u"data"_s, QJsonObject{{u"access_token"_s, u"A2"_s}}}}));
        try {
            awaitTask(f.api->login(ApiClient::LoginMode::SignIn, u"amy"_s, u"x"_s));
            QFAIL("sign-in succeeded");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), u"密码错误"_s);
        }
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(f.api->login(ApiClient::LoginMode::SignIn, u"amy"_s, u"x"_s)));
        QVERIFY(!f.session->isSignedIn());
        QVERIFY(f.store.entries.isEmpty());
        QVERIFY(f.service.requestsTo(u"/api/v1/auth/refresh"_s).isEmpty());
    }

    // Pins the order page, page_size, unread_only, q, source, level. Search and source are trimmed
    // and dropped when nothing is left, while level goes out as given, so " error" becomes
    // "+error". Spaces turn into +, and a literal + into %2B, which keeps the two distinct.
    void messagesQuery_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("query");
        QTest::addRow("no filters") << QString() << QString() << QString() << false << 1 << "page=1&page_size=20"_ba;
        QTest::addRow("blank search and source") << QString() << u"   "_s << u"\t"_s << false << 2 << "page=2&page_size=20"_ba;
        QTest::addRow("every filter, in order")
            << u"warning"_s << u" 服务器 告警 "_s << u" CI "_s << true << 3
            << "page=3&page_size=20&unread_only=true&q=%E6%9C%8D%E5%8A%A1%E5%99%A8+%E5%91%8A%E8%AD%A6&source=CI&level=warning"_ba;
        QTest::addRow("level is not trimmed, reserved characters escaped")
            << u" error"_s << u"a&b=c+d"_s << QString() << false << 1 << "page=1&page_size=20&q=a%26b%3Dc%2Bd&level=+error"_ba;
    }

    void messagesQuery()
    {
        QFETCH(QString, level);
        QFETCH(QString, search);
        QFETCH(QString, source);
        QFETCH(bool, unreadOnly);
        QFETCH(int, page);
        QFETCH(QByteArray, query);
        SignedInFixture f;
        f.service.script("GET", u"/api/v1/messages"_s, pageAnswer(QJsonObject{}));
        awaitTask(f.api->messages({.level = level, .search = search, .source = source, .unreadOnly = unreadOnly, .page = page}));
        QCOMPARE(f.service.requests().constFirst().query, query);
    }

    // The request asks for page 5. With full meta the answer's page 2 wins over it; with meta
    // missing or null the result falls back to the 5 asked for, and the three totals are 0.
    void messagePageReadsDataAndMeta_data()
    {
        QTest::addColumn<QJsonValue>("meta");
        QTest::addColumn<QList<int>>("expected"); // page, total, allTotal, unreadTotal
        QTest::addRow("full meta") << QJsonValue(QJsonObject{{u"page"_s, 2}, {u"total"_s, 41}, {u"all_total"_s, 90}, {u"unread_total"_s, 7}})
                                   << QList<int>{2, 41, 90, 7};
        QTest::addRow("no meta") << QJsonValue(QJsonValue::Undefined) << QList<int>{5, 0, 0, 0};
        QTest::addRow("null meta") << QJsonValue(QJsonValue::Null) << QList<int>{5, 0, 0, 0};
    }

    void messagePageReadsDataAndMeta()
    {
        QFETCH(QJsonValue, meta);
        QFETCH(QList<int>, expected);
        SignedInFixture f;
        f.service.script("GET", u"/api/v1/messages"_s, pageAnswer(meta));
        const MessagePage result = awaitTask(f.api->messages({.page = 5}));
        QCOMPARE(result.items.size(), 2);
        QCOMPARE(result.items[1].id(), u"m2"_s);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE((QList<int>{result.page, result.total, result.allTotal, result.unreadTotal}), expected);
    }

    // The slash in "a/b" has to travel as %2F. Sent raw it would split the id into two path
    // segments and miss the scripted path.
    void messageIdsStayOnePathSegment()
    {
        SignedInFixture f;
        f.service.script("POST", u"/api/v1/messages/a%2Fb/read"_s, FakeService::json(200, {}));
        awaitTask(f.api->markRead(u"a/b"_s));
        QCOMPARE(f.service.requests().size(), 1);
        QCOMPARE(f.service.requests().constFirst().method, "POST");
    }

    // The first two rows hold the same values; the test tells them apart by the row's name, so
    // renaming "service refuses" changes what that row covers. Without a refresh token nothing is
    // sent, even though the service is up.
    void logoutAlwaysSignsOutLocally_data()
    {
        QTest::addColumn<bool>("hasRefreshToken");
        QTest::addColumn<bool>("serviceReachable");
        QTest::addColumn<int>("requestsSent");
        QTest::addRow("service answers") << true << true << 1;
        QTest::addRow("service refuses") << true << true << 1;
        QTest::addRow("no network") << true << false << 0;
        QTest::addRow("no refresh token") << false << true << 0;
    }

    void logoutAlwaysSignsOutLocally()
    {
        QFETCH(bool, hasRefreshToken);
        QFETCH(bool, serviceReachable);
        QFETCH(int, requestsSent);
        SignedInFixture f;
        // Removing the entry does not change the session already loaded, so a new one is loaded
        // from the altered store. The client was built on a pointer to the old session and has to
        // be rebuilt after it.
        if (!hasRefreshToken) {
            f.store.entries.remove(u"refresh_token"_s);
            f.session = awaitTask(Session::load(&f.store, &f.preferences, &f.clock));
            f.api = std::make_unique<ApiClient>(f.session.get(), f.service.baseUrl());
        }
        f.service.script("POST", u"/api/v1/auth/logout"_s,
                         QByteArray(QTest::currentDataTag()) == "service refuses" ? FakeService::error(500, u"x"_s) : FakeService::json(200, {}));
        if (!serviceReachable) {
            f.service.stop();
        }

        // Awaited without a try block: a logout that let the 500 or the lost connection escape as
        // an exception would fail the row.
        awaitTask(f.api->logout());

        QCOMPARE(f.service.requests().size(), requestsSent);
        if (requestsSent) {
            // The refresh token in the body is what identifies the session to end; the access
            // token is not sent along.
            QCOMPARE(f.service.requests().constFirst().body, R"({"refresh_token":"R1"})");
            QVERIFY(!f.service.requests().constFirst().headers.contains("authorization"));
        }
        QVERIFY(!f.session->isSignedIn());
        QVERIFY(f.store.entries.isEmpty());
    }

    void authorizationCalls()
    {
        SignedInFixture f;
        const auto authorization = request(u"client_id=app%20one/x&redirect_uri=DemoApp://CB?a=1%25262&state=s1&code_challenge=c&code_challenge_method=S256"_s);
        f.service.script("GET", u"/oauth/v1/applications/app%20one/x"_s, FakeService::json(200, {{u"data"_s, QJsonObject{{u"name"_s, u"Demo"_s}}}}));
        f.service.script("POST", u"/api/v1/oauth/authorize"_s,
                         FakeService::json(200, {{u"data"_s, QJsonObject{{u"redirect_to"_s, u"demoapp://cb?code=xyz&state=s1"_s}}}}));

        const ApplicationDescription application = awaitTask(f.api->authorizationApplication(authorization));
        const QUrl back = awaitTask(f.api->authorizeApplication(authorization));

        QCOMPARE(application.name, u"Demo"_s);
        // The lookup goes out without credentials, while the authorize call carries the bearer
        // token, since that one acts for the signed-in user. Awaiting them one after the other
        // fixes their positions at 0 and 1.
        const auto lookup = f.service.requests().at(0);
        QVERIFY(!lookup.headers.contains("authorization"));
        QCOMPARE(lookup.queryItems, (QList<QPair<QString, QString>>{{u"redirect_uri"_s, u"demoapp://cb?a=1%262"_s}}));
        const auto authorize = f.service.requests().at(1);
        QCOMPARE(authorize.headers.value("authorization"), "Bearer A1");
        const QByteArray body
            = R"({"client_id":"app one/x","redirect_uri":"demoapp://cb?a=1%262","state":"s1","code_challenge":"c","code_challenge_method":"S256"})";
        QCOMPARE(authorize.body, body);
        QCOMPARE(back, QUrl(u"demoapp://cb?code=xyz&state=s1"_s));
    }

    // A created member that is null or absent reads as false. The row without it is added before
    // base gains the member, so the order of these statements matters.
    void quickAccount_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<bool>("created");
        QJsonObject base{{u"redirect_to"_s, u"demoapp://cb?code=1&state=s"_s}, {u"account"_s, u"1234567890"_s}};
        QTest::addRow("null created member") << QJsonObject{{u"redirect_to"_s, u"demoapp://cb?code=1&state=s"_s},
                                                            {u"account"_s, u"1234567890"_s},
                                                            {u"created"_s, QJsonValue::Null}}
                                             << false;
        QTest::addRow("no created member") << base << false;
        base.insert(u"created"_s, true);
        QTest::addRow("created") << base << true;
    }

    // The password keeps its outer and inner spaces, and the username comes from the authorization
    // request. The call is anonymous and must leave the signed-in session alone, hence the check
    // that A1 is still stored.
    void quickAccount()
    {
        QFETCH(QJsonObject, data);
        QFETCH(bool, created);
        SignedInFixture f;
        f.service.script("POST", u"/oauth/v1/quick-account"_s, FakeService::json(200, {{u"data"_s, data}}));
        const auto authorization
            = request(u"mode=quick_create&username=amy&client_id=c&redirect_uri=demoapp://cb&state=s&code_challenge=x&code_challenge_method=S256"_s);

        const QuickAccountResult result = awaitTask(f.api->quickAccount(authorization, u" pa ss "_s));

        QCOMPARE(result.created, created);
        QCOMPARE(result.account, u"1234567890"_s);
        QCOMPARE(result.redirectTo, QUrl(u"demoapp://cb?code=1&state=s"_s));
        const auto sent = f.service.requests().constFirst();
        QVERIFY(!sent.headers.contains("authorization"));
        const QByteArray body
            = R"({"client_id":"c","redirect_uri":"demoapp://cb","state":"s","code_challenge":"x","code_challenge_method":"S256","username":"amy","password":" pa ss "})";
        QCOMPARE(sent.body, body);
        QCOMPARE(f.store.entries.value(u"access_token"_s), u"A1"_s);
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The moc file has to be included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(EndpointsTest)
#include "tst_endpoints.moc"
