/*
 * Runs the service client against a scripted local service and checks both what goes over the wire
 * and what the caller and the session are left with. A test scripts answers by method and path,
 * starts a call, and awaits it or lets it hang on a held answer until `releaseHeld`. Holding an
 * answer is how the tests fix the order of events around the token refresh: two calls sharing it,
 * the client going away, or the session changing meanwhile. The signed-in fixture starts with the
 * access token A1 and the refresh token R1; a refresh that succeeds brings A2 and R2.
 */
#include "api/apiexception.h"
#include "signedinfixture.h"
#include "wire/serviceformaterror.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
const QString mePath = u"/api/v1/me"_s;
const QString refreshPath = u"/api/v1/auth/refresh"_s;

// A successful answer for `me` with the account as its only member.
FakeService::Answer profile()
{
    return FakeService::json(200, {{u"data"_s, QJsonObject{{u"account"_s, u"1234567890"_s}}}});
}

// Takes the answer by value, so the caller's own stays unheld.
FakeService::Answer heldAnswer(FakeService::Answer answer)
{
    answer.held = true;
    return answer;
}

// How a call that nobody waits for in the foreground ended, if it did.
struct Ending {
    bool ended = false;
    bool apiException = false;
};

// Runs a task nobody awaits and notes how it ended. Both parameters are taken by value and so live
// in the coroutine's frame: the caller may drop the returned task, and `ending` stays valid for as
// long as either side needs it.
template<typename T>
QCoro::Task<> recordEnding(QCoro::Task<T> task, std::shared_ptr<Ending> ending)
{
    try {
        co_await std::move(task);
    } catch (const ApiException &) {
        // Set apart from other exceptions because this is the kind that carries a message for the
        // person.
        ending->apiException = true;
    } catch (...) {
    }
    // Set last, so that whoever sees `ended` can rely on `apiException` being final.
    ending->ended = true;
}
}

// The core of the service client: wire form, error mapping and the shared token refresh.
class ApiClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestsCarryTheAgreedWireForm()
    {
        SignedInFixture f;
        f.service.script("GET", mePath, profile());
        f.service.script("POST", u"/api/v1/messages/m1/read"_s, FakeService::json(200, {}));
        f.service.script("DELETE", u"/api/v1/messages/m1"_s, FakeService::empty(204));

        awaitTask(f.api->me());
        awaitTask(f.api->markRead(u"m1"_s));
        awaitTask(f.api->deleteMessage(u"m1"_s));

        const auto requests = f.service.requests();
        QCOMPARE(requests.size(), 3);
        // The content type is sent even with the GET and the DELETE, which have no body.
        for (const auto &request : requests) {
            QCOMPARE(request.headers.value("content-type"), "application/json");
            QCOMPARE(request.headers.value("authorization"), "Bearer A1");
        }
        QCOMPARE(requests[0].method, "GET");
        QVERIFY(requests[0].body.isEmpty());
        QCOMPARE(requests[1].method, "POST");
        // A POST without arguments sends the JSON text null, not an empty body.
        QCOMPARE(requests[1].body, "null");
        QCOMPARE(requests[2].method, "DELETE");
        QVERIFY(requests[2].body.isEmpty());
    }

    // An access token that is stored but empty counts as present: the header is sent with nothing
    // after the scheme.
    void emptyAccessTokenStillSendsTheHeader()
    {
        SignedInFixture f(false);
        f.store.entries = {{u"access_token"_s, u""_s}};
        f.session = awaitTask(Session::load(&f.store, &f.preferences, &f.clock));
        // The client gets the session as a bare pointer, so a replaced session needs a new client.
        f.api = std::make_unique<ApiClient>(f.session.get(), f.service.baseUrl());
        f.service.script("GET", mePath, profile());
        awaitTask(f.api->me());
        // HTTP drops the trailing space of a header value on the way.
        QCOMPARE(f.service.requests().constFirst().headers.value("authorization"), "Bearer");
    }

    // The service's own message is used where there is one; a missing or null one gives the
    // general text with the status in it.
    void failuresBecomeApiExceptions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addRow("service message") << 404 << R"({"error":{"message":"消息不存在"}})"_ba << u"消息不存在"_s;
        QTest::addRow("empty body") << 500 << ""_ba << u"请求失败 (500)"_s;
        QTest::addRow("no error member") << 503 << R"({"detail":"x"})"_ba << u"请求失败 (503)"_s;
        QTest::addRow("null error") << 400 << R"({"error":null})"_ba << u"请求失败 (400)"_s;
        QTest::addRow("null message") << 422 << R"({"error":{"message":null}})"_ba << u"请求失败 (422)"_s;
        // Without a refresh token, a 401 is reported like any other failure.
        QTest::addRow("401 without a refresh token") << 401 << ""_ba << u"请求失败 (401)"_s;
    }

    void failuresBecomeApiExceptions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Not signed in, so the 401 row has no refresh token to use.
        SignedInFixture f(false);
        f.service.script("GET", mePath, {status, body});
        try {
            awaitTask(f.api->me());
            QFAIL("the request succeeded");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), message);
            QCOMPARE(error.statusCode(), std::optional(status));
        }
    }

    // Answers that break the agreed form, whatever their status. The line is fine: an empty body
    // or a null error is an ordinary failure in the test above, while an error of the wrong JSON
    // type is a format error here.
    void malformedAnswersAreNotShownToThePerson_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("not JSON") << 500 << "<html>oops</html>"_ba;
        QTest::addRow("array on success") << 200 << "[]"_ba;
        QTest::addRow("error is a text") << 400 << R"({"error":"bad"})"_ba;
        QTest::addRow("message is a number") << 400 << R"({"error":{"message":3}})"_ba;
        QTest::addRow("data missing") << 200 << "{}"_ba;
        // The byte 0xFF never occurs in UTF-8. The literal is not a raw string, because the escape
        // has to be turned into that byte.
        QTest::addRow("invalid UTF-8") << 200 << "{\"data\":\"\xff\"}"_ba;
    }

    void malformedAnswersAreNotShownToThePerson()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        SignedInFixture f;
        f.service.script("GET", mePath, {status, body});
        QVERIFY_THROWS_EXCEPTION(ServiceFormatError, awaitTask(f.api->me()));
    }

    // The status came, the body did not: a broken connection, not a bad answer.
    void aBodyCutOffIsAConnectionFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("success") << 200 << R"({"data":{"account":"1234567890","display_name":"小鸣"}})"_ba;
        // The same status and body give the service's message when they arrive whole, so the
        // difference comes from the cut alone.
        QTest::addRow("service error") << 404 << R"({"error":{"message":"消息不存在"}})"_ba;
    }

    void aBodyCutOffIsAConnectionFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        SignedInFixture f;
        f.service.script("GET", mePath, FakeService::cutOff({status, body}));
        try {
            awaitTask(f.api->me());
            QFAIL("the request succeeded");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), u"无法连接鸣啾啾服务，请检查网络与 API 地址"_s);
            // The status did arrive, but it is withheld: the caller sees the same failure as with
            // no connection at all.
            QVERIFY(!error.statusCode());
        }
    }

    void refusedConnectionIsReportedWithoutStatus()
    {
        SignedInFixture f;
        const QUrl base = f.service.baseUrl();
        f.service.stop();
        try {
            awaitTask(f.api->me());
            QFAIL("the request succeeded");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), u"无法连接鸣啾啾服务，请检查网络与 API 地址"_s);
            QVERIFY(!error.statusCode());
        }
        // Being offline says nothing about the tokens, so the person stays signed in.
        QVERIFY(f.session->isSignedIn());
        QCOMPARE(base, f.api->baseUrl());
    }

    // Two calls meet an expired token together. One refresh has to serve both, since each refresh
    // replaces the refresh token and a second one would present R1 again.
    void concurrent401sShareOneRefreshAndRetryOnce()
    {
        SignedInFixture f;
        const QString messagesPath = u"/api/v1/messages"_s;
        // Answers to one path are used in the order scripted: the 401 for the first try, the
        // profile for the retry.
        f.service.script("GET", mePath, FakeService::error(401, u"expired"_s));
        f.service.script("GET", mePath, profile());
        f.service.script("GET", messagesPath, FakeService::error(401, u"expired"_s));
        f.service.script("GET", messagesPath, FakeService::json(200, {{u"data"_s, QJsonArray()}}));
        auto held = FakeService::tokens(u"A2"_s, u"R2"_s);
        // Keeps the refresh open until both calls are on their way.
        held.held = true;
        f.service.script("POST", refreshPath, held);

        // Both calls start at once and run side by side; awaiting the first here would let its
        // refresh finish before the second began.
        auto me = f.api->me();
        auto messages = f.api->messages({});
        QTRY_COMPARE(f.service.requestsTo(refreshPath).size(), 1);
        // Both first tries have now reached the service with the old token, and the refresh is
        // still open.
        QTRY_COMPARE(f.service.requestsTo(messagesPath).size(), 1);
        f.service.releaseHeld();
        awaitTask(std::move(me));
        awaitTask(std::move(messages));

        QCOMPARE(f.service.requestsTo(refreshPath).size(), 1);
        QCOMPARE(f.service.requestsTo(refreshPath).constFirst().body, R"({"refresh_token":"R1"})");
        for (const QString &path : {mePath, messagesPath}) {
            const auto requests = f.service.requestsTo(path);
            // The first try and exactly one retry, which carries the new token.
            QCOMPARE(requests.size(), 2);
            QCOMPARE(requests[1].headers.value("authorization"), "Bearer A2");
        }
        QCOMPARE(f.session->refreshToken(), std::optional(u"R2"_s));
    }

    void a401OnTheRetryIsReported()
    {
        SignedInFixture f;
        f.service.script("GET", mePath, FakeService::error(401, u"still expired"_s));
        f.service.script("POST", refreshPath, FakeService::tokens(u"A2"_s, u"R2"_s));
        try {
            awaitTask(f.api->me());
            QFAIL("the request succeeded");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), u"still expired"_s);
            QCOMPARE(error.statusCode(), std::optional(401));
        }
        // Two tries and one refresh: a 401 with a fresh token ends the call instead of starting
        // another round.
        QCOMPARE(f.service.requestsTo(mePath).size(), 2);
        QCOMPARE(f.service.requestsTo(refreshPath).size(), 1);
    }

    // When the refresh itself fails, the caller hears the answer to its own request, not the
    // refresh's 500.
    void failedRefreshReportsTheFirst401()
    {
        SignedInFixture f;
        f.service.script("GET", mePath, FakeService::error(401, u"first"_s));
        f.service.script("POST", refreshPath, FakeService::error(500, u"down"_s));
        try {
            awaitTask(f.api->me());
            QFAIL("the request succeeded");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), u"first"_s);
        }
        // No retry, as there is no new token to try with.
        QCOMPARE(f.service.requestsTo(mePath).size(), 1);
        QVERIFY(f.session->isSignedIn());
    }

    void refreshOutcomes_data()
    {
        QTest::addColumn<FakeService::Answer>("answer");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<bool>("signedInAfter");
        QTest::addRow("new pair") << FakeService::tokens(u"A2"_s, u"R2"_s) << true << true;
        // The one row that signs out: the service has refused the refresh token itself. The
        // failures below leave its validity open, so the session stays.
        QTest::addRow("refused with 401") << FakeService::error(401, u"revoked"_s) << false << false;
        QTest::addRow("server error") << FakeService::error(500, u"down"_s) << false << true;
        QTest::addRow("token missing in answer") << FakeService::json(200, {{u"data"_s, QJsonObject()}}) << false << true;
        QTest::addRow("answer not JSON") << FakeService::Answer{200, "nope"} << false << true;
    }

    void refreshOutcomes()
    {
        QFETCH(FakeService::Answer, answer);
        QFETCH(bool, refreshed);
        QFETCH(bool, signedInAfter);
        SignedInFixture f;
        f.service.script("POST", refreshPath, answer);
        QCOMPARE(awaitTask(f.api->refresh()), refreshed);
        QCOMPARE(f.session->isSignedIn(), signedInAfter);
        // R2 after a new pair, R1 when the refresh failed but the session stayed, and no entry
        // once signed out.
        QCOMPARE(f.store.entries.value(u"refresh_token"_s), signedInAfter ? (refreshed ? u"R2"_s : u"R1"_s) : QString());
        const auto request = f.service.requestsTo(refreshPath).constFirst();
        // The refresh token travels in the body; the old access token is not sent along.
        QVERIFY(!request.headers.contains("authorization"));
    }

    void refreshWithoutNetworkKeepsTheSession()
    {
        SignedInFixture f;
        f.service.stop();
        QVERIFY(!awaitTask(f.api->refresh()));
        QVERIFY(f.session->isSignedIn());
    }

    // With only an access token stored there is nothing to refresh with: the session is cleared
    // without asking the service.
    void refreshWithoutRefreshTokenSignsOut()
    {
        SignedInFixture f(false);
        f.store.entries = {{u"access_token"_s, u"A1"_s}};
        f.session = awaitTask(Session::load(&f.store, &f.preferences, &f.clock));
        f.api = std::make_unique<ApiClient>(f.session.get(), f.service.baseUrl());
        // Watches from after the load, so the one change counted is the sign-out.
        QSignalSpy changed(f.session.get(), &Session::changed);
        QVERIFY(!awaitTask(f.api->refresh()));
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.store.entries.isEmpty());
        QVERIFY(f.service.requests().isEmpty());
    }

    void callsInFlightEndWhenTheClientGoes_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("awaitedPath"); // the request the call waits on when the client goes
        QTest::addRow("request") << u"me"_s << mePath;
        QTest::addRow("refresh") << u"refresh"_s << refreshPath;
        // Here the client goes while `me` is suspended inside the shared refresh, not in its own
        // request.
        QTest::addRow("request waiting for the refresh") << u"me after 401"_s << refreshPath;
    }

    void callsInFlightEndWhenTheClientGoes()
    {
        QFETCH(QString, call);
        QFETCH(QString, awaitedPath);
        SignedInFixture f;
        if (call == u"me after 401"_s) {
            f.service.script("GET", mePath, FakeService::error(401, u"expired"_s));
        } else {
            f.service.script("GET", mePath, heldAnswer(profile()));
        }
        // Scripted for every row; the plain request never gets as far as asking for it.
        f.service.script("POST", refreshPath, heldAnswer(FakeService::tokens(u"A2"_s, u"R2"_s)));
        auto ending = std::make_shared<Ending>();
        if (call == u"refresh"_s) {
            // The returned task is dropped on purpose; `ending` is the only way back to the
            // result.
            recordEnding(f.api->refresh(), ending);
        } else {
            recordEnding(f.api->me(), ending);
        }
        // Makes sure the call really is in flight, and at the intended request, before the client
        // goes.
        QTRY_COMPARE(f.service.requestsTo(awaitedPath).size(), 1);

        // Destroys the client but not the session, which is checked below. The answers are
        // released only afterwards, so they come too late for it.
        f.api.reset();
        f.service.releaseHeld();

        // Whoever waited hears that the call failed, and nobody is told a reason to show.
        QTRY_VERIFY(ending->ended);
        QVERIFY(!ending->apiException);
        // The late token pair was not stored.
        QCOMPARE(f.session->refreshToken(), std::optional(u"R1"_s));
    }

    // A refresh belongs to the session it started with. Neither its new tokens nor its refusal may
    // touch what a sign-out or a new sign-in has put in place since.
    void refreshFinishingAfterTheSessionChangedLeavesIt_data()
    {
        QTest::addColumn<FakeService::Answer>("answer");
        QTest::addColumn<bool>("signInAgain"); // else sign out while the refresh runs
        QTest::addRow("new pair after sign-out") << FakeService::tokens(u"A2"_s, u"R2"_s) << false;
        QTest::addRow("refusal after sign-out") << FakeService::error(401, u"revoked"_s) << false;
        QTest::addRow("new pair after a new sign-in") << FakeService::tokens(u"A2"_s, u"R2"_s) << true;
        QTest::addRow("refusal after a new sign-in") << FakeService::error(401, u"revoked"_s) << true;
    }

    void refreshFinishingAfterTheSessionChangedLeavesIt()
    {
        QFETCH(FakeService::Answer, answer);
        QFETCH(bool, signInAgain);
        SignedInFixture f;
        // The fetched answer is a copy, so holding it leaves the data row as it was.
        answer.held = true;
        f.service.script("POST", refreshPath, answer);
        auto refresh = f.api->refresh();
        QTRY_COMPARE(f.service.requestsTo(refreshPath).size(), 1);
        // The session changes while the refresh, sent with R1, is still waiting for its answer.
        awaitTask(signInAgain ? f.session->save(u"A9"_s, u"R9"_s) : f.session->clear());
        // Taken after the change and before the late answer, so any write by the refresh shows up
        // as a difference.
        const auto stored = f.store.entries;
        f.service.releaseHeld();

        // False even for a new pair, since those tokens were not taken over.
        QVERIFY(!awaitTask(std::move(refresh)));
        QCOMPARE(f.store.entries, stored);
        QCOMPARE(f.session->refreshToken(), signInAgain ? std::optional(u"R9"_s) : std::nullopt);
    }
};

// Needs an event loop for network and timers but no windows, so it runs without a display.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_apiclient.moc"
