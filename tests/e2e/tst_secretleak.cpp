/*
 * Walks one client through sign-in, token refresh, a live stream, consent, quick account creation
 * and a token migration, while a message handler collects the log lines. Each secret is put in one
 * list under a name as soon as it exists, because a later refresh replaces the session's tokens.
 * Only at the end are the collected lines and the preferences file searched for every entry. The
 * logging rules and the handler therefore have to be in place before the first page is used, and a
 * new step has to come before the search.
 */
#include "api/apiclient.h"
#include "services/appservices.h"
#include "authorization/authorizationrequest.h"
#include "authorization_pages/authorizationpagestate.h"
#include "authorization_pages/quickaccountpagestate.h"
#include "awaittask.h"
#include "fakeplatform.h"
#include "localservice.h"
#include "message_center/homepagestate.h"
#include "platform/settingspreferencesstore.h"
#include "session/session.h"
#include "sign_in/authpagestate.h"
#include "wire/formencoding.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTest>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
// Every line the client logged, as "category: text".
QStringList &capturedLines()
{
    // Created at the first call and kept until the program ends, so the handler, a plain function
    // with no object, can reach it.
    static QStringList lines;
    return lines;
}

// While installed, this takes the place of the usual output: messages are stored and not printed.
// A message without a category is filed under "default".
void capture(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    capturedLines().append(QString::fromUtf8(context.category ? context.category : "default") + u": "_s + text);
}

// The query is handed over still encoded, so an escaped & or = inside a value cannot split it. An
// absent key gives an empty string, which remember() then rejects.
QString queryValue(const QUrl &url, const QString &key)
{
    for (const auto &[name, value] : parseFormQuery(url.query(QUrl::FullyEncoded).toUtf8())) {
        if (name == key) {
            return value;
        }
    }
    return {};
}
}

// The client's real pieces against the real service, with every one of its
// logging categories at debug level: no password, token, authorization code
// or verifier may reach a log line or the preferences file.
class SecretLeakTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    LocalService m_service;
    FakeClock m_clock;
    FakeClipboard m_clipboard;
    // The pages get a pointer to this, not a copy, so it is a member that outlives the pages local
    // to the test. startPage() fills it again for each page.
    AppServices m_pageServices;
    FakeUrlLauncher m_launcher;
    QNetworkAccessManager m_network;
    // What was used, by name, for the report of where it turned up.
    QList<QPair<QString, QString>> m_secrets;

    // An empty secret has to be refused: every string contains the empty one, so the final search
    // would report a leak in every line. The check returns from this helper only; the test is
    // marked as failed, but its caller runs on.
    void remember(const QString &name, const std::optional<QString> &secret)
    {
        QVERIFY2(secret && !secret->isEmpty(), qPrintable(name + u" is missing"_s));
        m_secrets.append({name, *secret});
    }

    // An application request with a fresh PKCE pair, whose verifier is remembered.
    std::optional<AuthorizationRequest> request(const QString &extra)
    {
        const QJsonObject pkce = m_service.pkce();
        m_secrets.append({u"code verifier"_s, pkce[u"code_verifier"_s].toString()});
        // The extra part is joined on after the values are filled in, so unless empty it has to
        // begin with &.
        return AuthorizationRequest::tryParse(
            QUrl(u"mingjiujiu://authorize?client_id=%1&redirect_uri=demoapp://callback&state=leak&code_challenge=%2&code_challenge_method=S256"_s.arg(
                     m_service.demoApplication(u"client_id"_s), pkce[u"code_challenge"_s].toString())
                 + extra));
    }

    // Starts a page as the root does: collaborators first, then the request.
    void startPage(ApplicationRequestState &page, ApiClient *api, const AuthorizationRequest &request)
    {
        m_pageServices.api = api;
        m_pageServices.clipboard = &m_clipboard;
        m_pageServices.urlLauncher = &m_launcher;
        page.setProperty("services", QVariant::fromValue(&m_pageServices));
        page.setRequest(request);
        // No QML engine creates the page here, so its completion is signalled by hand, once the
        // services and the request are set.
        page.componentComplete();
    }

    // The application's back end trading the code and the verifier, so the
    // code is known to be a real one.
    bool exchange(const QString &code, const QString &verifier)
    {
        // Posts through the test's own network manager, as the application is a separate party
        // from the client. The redirect address is the one request() used. A reply that takes over
        // 10 seconds or has a status other than 200 gives false.
        QNetworkRequest post(QUrl(m_service.baseUrl().toString() + u"/oauth/v1/token"_s));
        post.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        const QJsonObject body{{u"client_id"_s, m_service.demoApplication(u"client_id"_s)},
                               {u"redirect_uri"_s, u"demoapp://callback"_s},
                               {u"code_verifier"_s, verifier},
                               {u"code"_s, code}};
        std::unique_ptr<QNetworkReply> reply(m_network.post(post, QJsonDocument(body).toJson()));
        return QTest::qWaitFor([&] { return reply->isFinished(); }, 10000) && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    }

private Q_SLOTS:
    // The names and the settings path are set before any QSettings object exists, so preferences
    // land in the temporary directory and not in the user's own. The handler goes in last, after
    // the service has started.
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QCoreApplication::setOrganizationName(u"Tovana"_s);
        QCoreApplication::setApplicationName(u"tovana"_s);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QVERIFY(m_service.start());
        QLoggingCategory::setFilterRules(u"tovana.*=true"_s);
        qInstallMessageHandler(capture);
    }

    // The test removes the handler itself before its search; this covers a run that a failed check
    // ended earlier.
    void cleanupTestCase()
    {
        qInstallMessageHandler(nullptr);
        QLoggingCategory::setFilterRules(QString());
    }

    void secretsReachNoLogAndNoPreferences()
    {
        SettingsPreferencesStore preferences;
        MemoryCredentialStore store;
        std::unique_ptr<Session> session = awaitTask(Session::load(&store, &preferences, &m_clock));
        auto api = std::make_unique<ApiClient>(session.get(), m_service.baseUrl());

        // Sign-in through the page, first with a wrong password.
        const QString password = m_service.demoAccount(u"password"_s);
        // Remembered like the real one, since a rejected attempt takes the error path, which may
        // log other things than a successful one.
        const QString wrongPassword = u"not the password 7"_s;
        remember(u"password"_s, password);
        remember(u"wrong password"_s, wrongPassword);
        AppServices signInServices;
        signInServices.api = api.get();
        AuthPageState signIn;
        signIn.setProperty("services", QVariant::fromValue(&signInServices));
        signIn.setIdentifier(m_service.demoAccount(u"username"_s));
        for (const QString &attempt : {wrongPassword, password}) {
            signIn.setPassword(attempt);
            signIn.submit();
            QTRY_VERIFY_WITH_TIMEOUT(!signIn.isBusy(), 10000);
        }
        // Holds only if the second attempt worked, as the loop waits for each to finish without
        // looking at its outcome.
        QVERIFY(session->isSignedIn());
        remember(u"first access token"_s, session->accessToken());
        remember(u"first refresh token"_s, session->refreshToken());

        QVERIFY(awaitTask(api->refresh()));
        remember(u"refreshed access token"_s, session->accessToken());
        remember(u"refreshed refresh token"_s, session->refreshToken());

        // The message center: a load, then a stream that the watchdog gives up on.
        {
            // With so short a period the silence is noticed quickly and a reconnect becomes due.
            // The default is put back below because the same ApiClient serves the pages that
            // follow.
            api->setHeartbeatPeriod(20ms);
            AppServices services;
            services.api = api.get();
            services.session = session.get();
            HomePageState center;
            center.setProperty("services", QVariant::fromValue(&services));
            center.componentComplete();
            QTRY_VERIFY_WITH_TIMEOUT(center.liveStream()->isReconnectPending(), 10000);
            api->setHeartbeatPeriod(ApiClient::defaultHeartbeatPeriod);
        }

        // Consent with a PKCE pair, then a quick account with its password.
        const std::optional<AuthorizationRequest> consentRequest = request({});
        QVERIFY(consentRequest);
        // request() has just appended the verifier, so it is the last entry; the next remember()
        // would put another in its place.
        const QString consentVerifier = m_secrets.constLast().second;
        AuthorizationPageState consent;
        startPage(consent, api.get(), *consentRequest);
        QTRY_COMPARE(consent.view(), AuthorizationPageState::View::Decision);
        consent.approve();
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.opened.size(), 1, 10000);
        const QString consentCode = queryValue(m_launcher.opened.constLast(), u"code"_s);
        remember(u"authorization code of the consent"_s, consentCode);
        QVERIFY(exchange(consentCode, consentVerifier));

        const QString quickPassword = u"quick leak password 9"_s;
        remember(u"quick account password"_s, quickPassword);
        const std::optional<AuthorizationRequest> quickRequest = request(u"&mode=quick_create&username=leak.check&email=leak@example.com"_s);
        QVERIFY(quickRequest);
        QuickAccountPageState quick;
        startPage(quick, api.get(), *quickRequest);
        QTRY_COMPARE(quick.view(), QuickAccountPageState::View::Form);
        quick.setPassword(quickPassword);
        quick.submit();
        // The launcher keeps every address it opened, so the consent's is the first and this
        // page's the second.
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.opened.size(), 2, 10000);
        remember(u"authorization code of the quick account"_s, queryValue(m_launcher.opened.constLast(), u"code"_s));

        // An older client kept its tokens in the preferences; this one moves
        // them into the secure store, uses them and renews them.
        {
            // The tokens go into the very file searched at the end, and both are already
            // remembered. A migration that copied them without removing them would therefore be
            // reported as a leak. sync() writes them out before the session is loaded.
            QSettings legacy;
            legacy.setValue(u"access_token"_s, *session->accessToken());
            legacy.setValue(u"refresh_token"_s, *session->refreshToken());
            legacy.sync();
            QCOMPARE(legacy.status(), QSettings::NoError);
        }
        MemoryCredentialStore migratedStore;
        std::unique_ptr<Session> migrated = awaitTask(Session::load(&migratedStore, &preferences, &m_clock));
        // Shows that the old refresh token was really carried over, before the refresh below
        // replaces it.
        QCOMPARE(migratedStore.entries.value(u"refresh_token"_s), *session->refreshToken());
        ApiClient migratedApi(migrated.get(), m_service.baseUrl());
        awaitTask(migratedApi.me());
        QVERIFY(awaitTask(migratedApi.refresh()));
        remember(u"access token after the migration"_s, migrated->accessToken());
        remember(u"refresh token after the migration"_s, migrated->refreshToken());
        awaitTask(migratedApi.logout());

        // Stops the capture before the lines are copied, so the list is final and later messages
        // are printed as usual.
        qInstallMessageHandler(nullptr);
        const QStringList lines = capturedLines();
        // The capture saw the client's own debug lines, so an empty finding means something.
        QVERIFY2(lines.filter(u"tovana.api: "_s).size() > 0 && lines.filter(u"tovana.ui: "_s).size() > 0, qPrintable(lines.join(u'\n')));
        QFile preferencesFile(QSettings().fileName());
        QVERIFY2(preferencesFile.open(QIODevice::ReadOnly), qPrintable(preferencesFile.fileName()));
        const QString preferencesText = QString::fromUtf8(preferencesFile.readAll());

        QStringList leaks;
        for (const auto &[name, secret] : std::as_const(m_secrets)) {
            // A secret placed in a URL may appear escaped, with a space as %20 for example, and a
            // search for the plain text would miss it. Both forms are looked for in the log and in
            // the file.
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
            for (const QString &line : lines) {
                if (line.contains(secret) || line.contains(encoded)) {
                    // Findings are gathered instead of failing at the first, so one run names
                    // every secret that turned up and the line it was in.
                    leaks.append(name + u" in the log: "_s + line);
                }
            }
            if (preferencesText.contains(secret) || preferencesText.contains(encoded)) {
                leaks.append(name + u" in the preferences file"_s);
            }
        }
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u'\n')));
    }
};

// Runs without a GUI application, which the fake clipboard and URL launcher make possible.
QTEST_GUILESS_MAIN(SecretLeakTest)
#include "tst_secretleak.moc"
