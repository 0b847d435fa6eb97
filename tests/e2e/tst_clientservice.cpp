/*
 * Calls the ApiClient against a locally started service, one operation after another, and checks
 * results and refusals. The tests share one service and one session and run in the order declared.
 * The first ends signed in to the demo account, and the later ones work on that session and its
 * seeded messages. A test run on its own therefore starts without that sign-in.
 */
#include "api/apiclient.h"
#include "api/apiexception.h"
#include "authorization/authorizationrequest.h"
#include "awaittask.h"
#include "clientstack.h"
#include "fakeplatform.h"
#include "localservice.h"
#include "session/session.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// The client's service client against the real tovana-service over loopback.
class ClientServiceTest : public QObject
{
    Q_OBJECT

    LocalService m_service;

    ClientStack m_client;

    QString demoApplication(const QString &key) const { return m_service.demoApplication(key); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        m_client.open(m_service.baseUrl());
    }

    void registerSignOutAndSignIn()
    {
        awaitTask(m_client.api->login(ApiClient::LoginMode::Register, u"new@example.com"_s, u"a long password"_s, u"新用户"_s));
        QVERIFY(m_client.session->isSignedIn());
        const Profile profile = awaitTask(m_client.api->me());
        QCOMPARE(profile.displayName, u"新用户"_s);
        QVERIFY(QRegularExpression(u"^\\d{10}$"_s).match(profile.account).hasMatch());

        awaitTask(m_client.api->logout());
        QVERIFY(!m_client.session->isSignedIn());

        // Caught by hand because the exception's contents matter here. QFAIL leaves the test, so
        // an accepted wrong password does not go on to the next sign-in.
        try {
            awaitTask(m_client.api->login(ApiClient::LoginMode::SignIn, u"demo"_s, u"wrong"_s));
            QFAIL("a wrong password signed in");
        } catch (const ApiException &error) {
            // The status is optional: comparing it with a filled 401 also fails when the error
            // carries no status at all.
            QCOMPARE(error.statusCode(), std::optional(401));
            QVERIFY(!error.message().isEmpty());
        }
        // Leaves the demo account signed in for the tests below.
        awaitTask(m_client.api->login(ApiClient::LoginMode::SignIn, u"demo"_s, u"tovana-demo-2024"_s));
        QCOMPARE(awaitTask(m_client.api->me()).email, u"demo@example.com"_s);
    }

    void refreshRotatesTheTokens()
    {
        // auto makes this a copy, so the refresh cannot change it before the comparison.
        const auto before = m_client.session->refreshToken();
        QVERIFY(awaitTask(m_client.api->refresh()));
        QVERIFY(m_client.session->refreshToken() != before);
        // A call after the rotation shows that the session still works with its new tokens.
        QCOMPARE(awaitTask(m_client.api->me()).account.isEmpty(), false);
    }

    void listFilterMarkReadAndDelete()
    {
        const MessagePage all = awaitTask(m_client.api->messages({}));
        // Without a filter both totals agree, and all eight messages fit on the first page.
        QCOMPARE(all.allTotal, 8);
        QCOMPARE(all.total, 8);
        QCOMPARE(all.items.size(), 8);

        const MessagePage errors = awaitTask(m_client.api->messages({.level = u"error"_s}));
        // Both bounds matter: with 0 the loop below would check nothing, and 8 would mean that the
        // filter was ignored.
        QVERIFY(errors.total > 0 && errors.total < 8);
        for (const Message &item : errors.items) {
            QCOMPARE(item.level(), Message::Level::Error);
        }

        const MessagePage unread = awaitTask(m_client.api->messages({.unreadOnly = true}));
        QCOMPARE(unread.total, all.unreadTotal);
        // One message goes through the whole sequence: marking it read lowers the unread total by
        // one, deleting it takes the overall total from 8 to 7, and marking it once more must
        // throw.
        const QString id = unread.items.constFirst().id();
        awaitTask(m_client.api->markRead(id));
        QCOMPARE(awaitTask(m_client.api->messages({.unreadOnly = true})).total, unread.total - 1);

        awaitTask(m_client.api->deleteMessage(id));
        QCOMPARE(awaitTask(m_client.api->messages({})).allTotal, 7);
        QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(m_client.api->markRead(id)));

        const QString title = all.items.constLast().title();
        // Blanks around the search text, two before and one after, must not keep the title from
        // being found. Other messages may match as well, hence at least one hit below.
        const MessagePage found = awaitTask(m_client.api->messages({.search = u"  "_s + title + u" "_s}));
        QVERIFY(found.total >= 1);
        QCOMPARE(found.items.constFirst().title(), title);
    }

    void authorizeAnApplication()
    {
        // arg() fills the lowest-numbered marker, so %1 takes the client id, while the %20 inside
        // s%201 stays and decodes to a blank.
        const auto request = AuthorizationRequest::tryParse(QUrl(
            u"mingjiujiu://authorize?client_id=%1&redirect_uri=demoapp://callback&state=s%201&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"_s
                .arg(demoApplication(u"client_id"_s))));
        QVERIFY(request);
        const ApplicationDescription application = awaitTask(m_client.api->authorizationApplication(*request));
        QCOMPARE(application.name, demoApplication(u"name"_s));

        const QUrl back = awaitTask(m_client.api->authorizeApplication(*request));
        QCOMPARE(back.scheme(), u"demoapp"_s);
        const auto query = parseFormQuery(back.query(QUrl::FullyEncoded).toUtf8());
        QVERIFY(std::any_of(query.cbegin(), query.cend(), [](const auto &pair) { return pair.first == u"code"_s && !pair.second.isEmpty(); }));
        // The state must come back as it was sent, with s%201 now decoded to "s 1".
        QVERIFY(query.contains(QPair(u"state"_s, u"s 1"_s)));

        // This link has the same fields as the one above and is meant to parse, so that the
        // refusal comes from the call and not from tryParse.
        const auto unknown = AuthorizationRequest::tryParse(
            QUrl(u"mingjiujiu://authorize?client_id=nope&redirect_uri=demoapp://callback&state=s&code_challenge=c&code_challenge_method=S256"_s));
        QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(m_client.api->authorizationApplication(*unknown)));
    }

    void quickAccountCreatesThenVerifies()
    {
        const auto request = AuthorizationRequest::tryParse(QUrl(
            u"mingjiujiu://authorize?mode=quick_create&username=quick.amy&client_id=%1&redirect_uri=demoapp://callback&state=q&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"_s
                .arg(demoApplication(u"client_id"_s))));
        QVERIFY(request);
        // Kept to show at the end that neither quick account call replaced the session of the
        // person signed in.
        const auto signedInAs = m_client.session->refreshToken();
        const QuickAccountResult created = awaitTask(m_client.api->quickAccount(*request, u"quick password 1"_s));
        QVERIFY(created.created);
        // The same request and password again: the account now exists, so it is confirmed under
        // the same number and not created twice.
        const QuickAccountResult verified = awaitTask(m_client.api->quickAccount(*request, u"quick password 1"_s));
        QVERIFY(!verified.created);
        QCOMPARE(verified.account, created.account);
        QCOMPARE(m_client.session->refreshToken(), signedInAs);
        // The user name is taken by now, so a different password must be refused.
        QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(m_client.api->quickAccount(*request, u"another password"_s)));
    }
};

QTEST_GUILESS_MAIN(ClientServiceTest)
#include "tst_clientservice.moc"
