/*
 * Plays the application and the person around the page states. request() builds the link with a
 * PKCE challenge, start() runs a page on it, and exchange() redeems the code from the redirect
 * that the fake launcher recorded, using the verifier of the same pair. Both tests share one
 * service, one client and one launcher, and run in the order declared, so the quick account test
 * follows the sign-in made by the consent test.
 */
#include "api/apiclient.h"
#include "authorization/authorizationrequest.h"
#include "authorization_pages/authorizationpagestate.h"
#include "authorization_pages/quickaccountpagestate.h"
#include "awaittask.h"
#include "clientstack.h"
#include "fakeplatform.h"
#include "localservice.h"
#include "services/appservices.h"
#include "session/session.h"
#include "wire/formencoding.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// An application's whole round trip against the real service: it sends the
// person to the client with a PKCE challenge, the person decides on the page,
// the system opens the redirect, and the application exchanges the code (with
// the verifier only it knows) for the account number.
class AuthorizationRoundTripTest : public QObject
{
    Q_OBJECT

    LocalService m_service;
    ClientStack m_client;
    FakeClipboard m_clipboard;
    // Handed to the pages by address, so it lives in the fixture and outlasts the page local to a
    // test.
    AppServices m_services;
    FakeUrlLauncher m_launcher;

    // The request a demo application's link carries, with a fresh PKCE pair.
    AuthorizationRequest request(const QJsonObject &pkce, const QString &extra = {}) const
    {
        // To arg() the %20 in the state looks like a place marker as well. The two arguments go to
        // the two lowest numbers, %1 and %2, and %20 stays; a third argument would overwrite it.
        // The extra text is appended as it is, so it must start with & and be encoded already.
        const auto parsed = AuthorizationRequest::tryParse(
            QUrl(u"mingjiujiu://authorize?client_id=%1&redirect_uri=demoapp://callback&state=round%20trip&code_challenge=%2&code_challenge_method=S256"_s.arg(
                     m_service.demoApplication(u"client_id"_s), pkce[u"code_challenge"_s].toString())
                 + extra));
        // A link that does not parse gives a default-made request.
        return parsed.value_or(AuthorizationRequest());
    }

    // The page as the root makes it: collaborators first, then the start.
    void start(ApplicationRequestState &page, const AuthorizationRequest &request)
    {
        m_services.api = m_client.api.get();
        m_services.clipboard = &m_clipboard;
        m_services.urlLauncher = &m_launcher;
        page.setProperty("services", QVariant::fromValue(&m_services));
        page.setRequest(request);
        page.componentComplete();
    }

    // What the application's back end does with the redirect: check the state,
    // then trade the code and the verifier for the account number.
    QString exchange(const QUrl &redirect, const QJsonObject &pkce)
    {
        // Passed on still encoded, so that parseFormQuery does the decoding; a query decoded
        // beforehand could be split at an & belonging to a value.
        const FormParameters query = parseFormQuery(redirect.query(QUrl::FullyEncoded).toUtf8());
        QString code;
        QString state;
        for (const auto &[key, value] : query) {
            if (key == u"code"_s) {
                code = value;
            } else if (key == u"state"_s) {
                state = value;
            }
        }
        // The link said round%20trip, so the decoded state must read "round trip". Each failure in
        // this method returns an empty string, which the consent test relies on for a spent code.
        if (state != u"round trip"_s || code.isEmpty()) {
            qWarning() << "the redirect lacks the state or the code";
            return {};
        }
        QNetworkAccessManager network;
        QNetworkRequest post(QUrl(m_service.baseUrl().toString() + u"/oauth/v1/token"_s));
        post.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        const QJsonObject body{{u"client_id"_s, m_service.demoApplication(u"client_id"_s)},
                               {u"redirect_uri"_s, u"demoapp://callback"_s},
                               {u"code_verifier"_s, pkce[u"code_verifier"_s].toString()},
                               {u"code"_s, code}};
        // The manager is the reply's parent, so the reply must be destroyed first; being declared
        // after the manager ensures that.
        std::unique_ptr<QNetworkReply> reply(network.post(post, QJsonDocument(body).toJson()));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) {
            return {};
        }
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            // The consent test expects this warning by its text, so change both together.
            qWarning() << "the token endpoint refused:" << reply->readAll();
            return {};
        }
        return QJsonDocument::fromJson(reply->readAll()).object()[u"data"_s][u"account"_s].toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When this fails, Qt Test skips the tests that follow.
        QVERIFY(m_service.start());
        m_client.open(m_service.baseUrl());
    }

    // Runs before each test: they expect exactly one opened link, and a redirect left from the
    // test before would make it two.
    void init() { m_launcher.opened.clear(); }

    void consentReturnsTheAccountNumber()
    {
        awaitTask(m_client.api->login(ApiClient::LoginMode::SignIn, m_service.demoAccount(u"username"_s), m_service.demoAccount(u"password"_s)));
        const QJsonObject pkce = m_service.pkce();

        AuthorizationPageState page;
        // Listens before the page starts, so that a finish during the start is counted too.
        QSignalSpy finished(&page, &ApplicationRequestState::finished);
        start(page, request(pkce));
        QTRY_COMPARE(page.view(), AuthorizationPageState::View::Decision);
        QCOMPARE(page.applicationName(), m_service.demoApplication(u"name"_s));
        const QString account = m_service.demoAccount(u"account"_s);
        QCOMPARE(page.account(), account);
        QVERIFY2(m_launcher.opened.isEmpty(), "nothing goes back to the application before the person decides");

        page.approve();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_launcher.opened.size(), 1);
        QCOMPARE(exchange(m_launcher.opened.constFirst(), pkce), account);
        // The code is spent: a second exchange is refused.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"the token endpoint refused.*invalid_grant"_s));
        // The same redirect and verifier worked a moment ago, so only the used code can explain
        // the empty result.
        QVERIFY(exchange(m_launcher.opened.constFirst(), pkce).isEmpty());
    }

    void quickAccountReturnsTheNewAccountNumber()
    {
        const QJsonObject pkce = m_service.pkce();
        QuickAccountPageState page;
        QSignalSpy finished(&page, &ApplicationRequestState::finished);
        start(page, request(pkce, u"&mode=quick_create&username=round.trip&email=round@example.com"_s));
        QTRY_COMPARE(page.view(), QuickAccountPageState::View::Form);

        page.setPassword(u"round trip password"_s);
        page.submit();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(page.resultText(), u"已创建啾啾号并准备返回应用。"_s);
        // The page must not hold on to the password once the account exists.
        QVERIFY(page.password().isEmpty());
        QCOMPARE(m_launcher.opened.size(), 1);
        const QString account = exchange(m_launcher.opened.constFirst(), pkce);
        // The number reaches the test by two ways, through the code exchange and from the page,
        // and both must agree.
        QCOMPARE(account, page.account());
        QVERIFY(QRegularExpression(u"^\\d{10}$"_s).match(account).hasMatch());
    }
};

QTEST_GUILESS_MAIN(AuthorizationRoundTripTest)
#include "tst_authorizationroundtrip.moc"
