/*
 * Exercises the session rules of the service through its HTTP endpoints: issuing, rotating,
 * expiring and revoking token pairs, and turning away requests without a valid access token. Each
 * test builds its own TestService, so the tests share no server and can run in any order. A test
 * registers an account, keeps the token pair it gets back, and then finds out by further requests
 * which tokens still work. The last test reads the database instead, to see in what form tokens
 * are stored.
 */
#include "common/database.h"
#include "testservice.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// Access tokens, refresh rotation and sign-out.
class SessionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refreshIssuesANewPairAndSpendsTheOldToken();
    void replayedRefreshTokenEndsTheSession();
    // Qt Test calls this slot to fill a table, then runs refreshRefusals once per row; the two are
    // paired by name.
    void refreshRefusals_data();
    void refreshRefusals();
    void accessTokenExpiresButRefreshStillWorks();
    void logoutRevokesOnlyThatSession();
    void logoutWithUnknownTokenStillSucceeds();
    void protectedEndpointsNeedAValidAccessToken_data();
    void protectedEndpointsNeedAValidAccessToken();
    void tokensAreStoredOnlyAsHashes();
};

namespace
{

// Hands the reply back unchecked, so the same helper serves renewals and refusals.
TestReply refresh(TestService &server, const QString &token)
{
    return server.post(u"/api/v1/auth/refresh"_s, {{u"refresh_token"_s, token}});
}

} // namespace

void SessionsTest::refreshIssuesANewPairAndSpendsTheOldToken()
{
    TestService server;
    const TestSession first = server.registerAccount(u"a@example.com"_s);

    const TestReply renewed = refresh(server, first.refreshToken);
    QCOMPARE(renewed.status, 200);
    const QString access = renewed.data().value(u"access_token"_s).toString();
    const QString refreshToken = renewed.data().value(u"refresh_token"_s).toString();
    QVERIFY(!access.isEmpty());
    QVERIFY(!refreshToken.isEmpty());
    // Both tokens have to change; a renewal that handed the old access token back would still pass
    // the checks above.
    QVERIFY(access != first.accessToken);
    QVERIFY(refreshToken != first.refreshToken);
    QCOMPARE(server.get(u"/api/v1/me"_s, access).data().value(u"account"_s).toString(), first.account);

    // The next refresh uses the new token; it rotates again.
    QCOMPARE(refresh(server, refreshToken).status, 200);
}

void SessionsTest::replayedRefreshTokenEndsTheSession()
{
    TestService server;
    const TestSession first = server.registerAccount(u"a@example.com"_s);
    const TestReply renewed = refresh(server, first.refreshToken);
    QCOMPARE(renewed.status, 200);

    // The first refresh spent this token, so showing it again counts as a replay.
    const TestReply replay = refresh(server, first.refreshToken);
    QCOMPARE(replay.status, 401);
    QCOMPARE(replay.errorMessage(), u"登录状态已失效，请重新登录"_s);

    // Whoever held the newer pair is signed out too: the copy may be theirs.
    QCOMPARE(refresh(server, renewed.data().value(u"refresh_token"_s).toString()).status, 401);
    QCOMPARE(server.get(u"/api/v1/me"_s, renewed.data().value(u"access_token"_s).toString()).status, 401);
}

// A token that is text but matches nothing gets 401; a body without a text token gets 400. An
// empty string is still text, so it belongs with the 401 rows.
void SessionsTest::refreshRefusals_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    QTest::addRow("unknown token") << R"({"refresh_token":"made-up"})"_ba << 401;
    QTest::addRow("empty token") << R"({"refresh_token":""})"_ba << 401;
    QTest::addRow("token missing") << R"({})"_ba << 400;
    QTest::addRow("token not text") << R"({"refresh_token":123})"_ba << 400;
    QTest::addRow("no body") << QByteArray() << 400;
}

void SessionsTest::refreshRefusals()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    TestService server;
    // The body goes out as raw bytes, so that malformed rows and the one with no body can be sent
    // as written.
    const TestReply reply = server.send("POST", u"/api/v1/auth/refresh"_s, body);
    QCOMPARE(reply.status, status);
    QVERIFY(!reply.errorMessage().isEmpty());
}

void SessionsTest::accessTokenExpiresButRefreshStillWorks()
{
    TestService server;
    const TestSession session = server.registerAccount(u"a@example.com"_s);
    // At 14 minutes the token still works; at 14 + 2 = 16 minutes it is refused, so its lifetime
    // ends between the two. The test clock is moved, so nothing has to wait.
    server.advance(14 * 60);
    QCOMPARE(server.get(u"/api/v1/me"_s, session.accessToken).status, 200);
    server.advance(2 * 60);
    const TestReply expired = server.get(u"/api/v1/me"_s, session.accessToken);
    QCOMPARE(expired.status, 401);
    QCOMPARE(expired.errorMessage(), u"登录状态已失效，请重新登录"_s);

    const TestReply renewed = refresh(server, session.refreshToken);
    QCOMPARE(renewed.status, 200);
    QCOMPARE(server.get(u"/api/v1/me"_s, renewed.data().value(u"access_token"_s).toString()).status, 200);
}

void SessionsTest::logoutRevokesOnlyThatSession()
{
    TestService server;
    const TestSession laptop = server.registerAccount(u"a@example.com"_s, u"a-password"_s);
    const TestSession phone = server.login(u"a@example.com"_s, u"a-password"_s);
    QVERIFY(!phone.accessToken.isEmpty());

    // The session to end is named by its refresh token alone; no access token goes with the
    // request.
    const TestReply logout = server.post(u"/api/v1/auth/logout"_s, {{u"refresh_token"_s, laptop.refreshToken}});
    QCOMPARE(logout.status, 200);

    // The clock has not moved, so this 401 comes from the sign-out and not from expiry.
    QCOMPARE(server.get(u"/api/v1/me"_s, laptop.accessToken).status, 401);
    QCOMPARE(refresh(server, laptop.refreshToken).status, 401);
    QCOMPARE(server.get(u"/api/v1/me"_s, phone.accessToken).status, 200);
    QCOMPARE(refresh(server, phone.refreshToken).status, 200);
}

void SessionsTest::logoutWithUnknownTokenStillSucceeds()
{
    TestService server;
    QCOMPARE(server.post(u"/api/v1/auth/logout"_s, {{u"refresh_token"_s, u"never-issued"_s}}).status, 200);
    // QString() becomes an empty JSON string, not a JSON null, so this is the empty-token case.
    QCOMPARE(server.post(u"/api/v1/auth/logout"_s, {{u"refresh_token"_s, QString()}}).status, 200);
}

void SessionsTest::protectedEndpointsNeedAValidAccessToken_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("token");

    const QList<std::pair<QByteArray, QString>> endpoints{
        {"GET", u"/api/v1/me"_s},
        {"GET", u"/api/v1/messages"_s},
        {"GET", u"/api/v1/messages/stream"_s},
        {"POST", u"/api/v1/messages/1/read"_s},
        {"DELETE", u"/api/v1/messages/1"_s},
        {"POST", u"/api/v1/oauth/authorize"_s},
    };
    // Six endpoints with three tokens each make 18 rows. "<refresh>" is a placeholder, because the
    // real token exists only once the test body has registered an account.
    for (const auto &[method, path] : endpoints) {
        QTest::addRow("%s %s without token", method.constData(), qPrintable(path)) << method << path << QString();
        QTest::addRow("%s %s with made-up token", method.constData(), qPrintable(path)) << method << path << u"made-up"_s;
        // A refresh token is not an access token.
        QTest::addRow("%s %s with refresh token", method.constData(), qPrintable(path)) << method << path << u"<refresh>"_s;
    }
}

void SessionsTest::protectedEndpointsNeedAValidAccessToken()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, token);

    TestService server;
    const TestSession session = server.registerAccount(u"a@example.com"_s);
    if (token == u"<refresh>"_s)
        token = session.refreshToken;
    // No message has been delivered and the OAuth request is empty, so a 401 also shows that the
    // token is judged before the message id or the body.
    const TestReply reply = server.send(method, path, method == "POST" ? "{}"_ba : QByteArray(), token);
    QCOMPARE(reply.status, 401);
    QVERIFY(!reply.errorMessage().isEmpty());
}

void SessionsTest::tokensAreStoredOnlyAsHashes()
{
    TestService server;
    const TestSession session = server.registerAccount(u"a@example.com"_s);
    // A table name cannot be bound as a query parameter, hence the concatenation; both names are
    // constants.
    for (const QString &table : {u"access_tokens"_s, u"refresh_tokens"_s}) {
        QSqlQuery query = server.service().database().prepare(u"SELECT token_hash FROM "_s + table);
        Database::exec(query);
        int rows = 0;
        while (query.next()) {
            ++rows;
            const QString stored = query.value(0).toString();
            QCOMPARE(stored.size(), 64); // hex SHA-256
            QVERIFY(stored != session.accessToken && stored != session.refreshToken);
        }
        // One registration leaves one row in each table. Without this count an empty table would
        // skip the loop and pass.
        QCOMPARE(rows, 1);
    }
    // The tokens themselves carry at least 128 bits: 32 random bytes.
    QCOMPARE(QByteArray::fromBase64(session.accessToken.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
}

// Runs the tests on a QCoreApplication, without a GUI. The moc include below is needed because a
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(SessionsTest)
#include "tst_sessions.moc"
