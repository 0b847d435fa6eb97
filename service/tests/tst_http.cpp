/*
 * Starts a TestService for the case at hand and checks its answers to bad, stalled, surplus or
 * pipelined requests. Where status and JSON are enough, the tests go through the service's send
 * and get helpers; where framing, closing or order matter, they write bytes to a socket and
 * examine what comes back. Several tests end with a plain request for the profile without a token:
 * the expected 401 shows that the service still answers after what was done to it.
 */
#include "testservice.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

// What the service does with requests it cannot use: malformed or
// incomplete bodies, oversized bodies, unknown paths and methods. Each gets an
// answer in the error form, and the service keeps serving.
class HttpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void malformedBodies_data();
    void malformedBodies();
    void errorsUseTheErrorForm_data();
    void errorsUseTheErrorForm();
    void bodyJustOverTheLimitIsRefused();
    void hugeBodyIsCutOffEarly();
    void markReadAcceptsTheLiteralNull();
    void headAnswerHasNoBody_data();
    void headAnswerHasNoBody();
    void headAndOptionsOnEveryPath_data();
    void headAndOptionsOnEveryPath();
    void stalledConnectionsAreClosed_data();
    void stalledConnectionsAreClosed();
    void connectionIsKeptOnlyWhenAsked_data();
    void connectionIsKeptOnlyWhenAsked();
    void connectionsOverTheCapAreRefused();
    void answersFollowTheOrderOfPipelinedRequests();
};

namespace
{

// Short deadlines, so that a stall is seen within a test's patience.
ServiceConfig quickDeadlines()
{
    // The four deadlines are all shortened, so a stalled connection ends quickly whichever phase
    // it is in. At 400 ms they stay well below the 3000 ms the stall test is ready to wait.
    ServiceConfig config;
    config.connections.headerTimeout = std::chrono::milliseconds(400);
    config.connections.bodyTimeout = std::chrono::milliseconds(400);
    config.connections.idleTimeout = std::chrono::milliseconds(400);
    config.connections.lingerTimeout = std::chrono::milliseconds(400);
    return config;
}

// A raw connection: the tests below are about what happens on the wire.
struct RawClient {
    explicit RawClient(const TestService &server)
    {
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        socket.waitForConnected(5000);
    }
    // Reads until the service closes; false when it has not within the time.
    bool readUntilClosed(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (socket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < timeoutMs) {
            // qWait runs the event loop, so the socket's state and buffer keep being updated
            // between rounds. A plain sleep would leave them frozen.
            QTest::qWait(20);
            received += socket.readAll();
        }
        // Bytes that arrived just before the close are still in the socket's buffer once the loop
        // has ended, so they are fetched here.
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }
    // Searches everything received so far, so a text split over two reads is still found. For the
    // same reason, waiting for a text a second time needs received cleared first.
    bool readUntil(const QByteArray &text, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!received.contains(text) && timer.elapsed() < timeoutMs) {
            QTest::qWait(20);
            received += socket.readAll();
        }
        return received.contains(text);
    }
    QTcpSocket socket;
    // Grows over successive reads and is never emptied by the helpers; tests may look at it
    // directly.
    QByteArray received;
};

} // namespace

void HttpTest::malformedBodies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    const QList<QString> paths{u"/api/v1/auth/register"_s, u"/api/v1/auth/login"_s,      u"/api/v1/auth/refresh"_s,
                               u"/api/v1/auth/logout"_s,   u"/oauth/v1/quick-account"_s, u"/oauth/v1/token"_s};
    for (const QString &path : paths) {
        // Kept in a variable because the row names take a raw pointer into it.
        const QByteArray p = path.toLatin1();
        QTest::addRow("%s: not JSON", p.constData()) << path << "{\"email\": "_ba << u"请求内容不是有效的 JSON"_s;
        // An empty body has a message of its own, apart from the one for text that does not parse.
        QTest::addRow("%s: empty", p.constData()) << path << QByteArray() << u"请求内容不能为空"_s;
        // null, an array and a string are valid JSON, so these three rows expect the complaint
        // about the type and not the one about the syntax.
        QTest::addRow("%s: null", p.constData()) << path << "null"_ba << u"请求内容必须是 JSON 对象"_s;
        QTest::addRow("%s: array", p.constData()) << path << "[]"_ba << u"请求内容必须是 JSON 对象"_s;
        QTest::addRow("%s: string", p.constData()) << path << "\"x\""_ba << u"请求内容必须是 JSON 对象"_s;
        // The bytes FF and FE never occur in UTF-8. The rest of the body is well-formed, so the
        // encoding alone has to cause the refusal.
        QTest::addRow("%s: broken UTF-8", p.constData()) << path << "{\"login\": \"\xff\xfe\"}"_ba << u"请求内容不是有效的 JSON"_s;
        // An empty object passes the checks above and fails on its missing fields. Which fields
        // those are depends on the path, so the row leaves the message empty and the test compares
        // only the start of the text.
        QTest::addRow("%s: no members", p.constData()) << path << "{}"_ba << QString();
    }
}

void HttpTest::malformedBodies()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    // A new service for each row, so no row depends on what an earlier one left behind.
    TestService server;
    const TestReply reply = server.send("POST", path, body);
    QCOMPARE(reply.status, 400);
    if (message.isEmpty())
        QVERIFY2(reply.errorMessage().startsWith(u"缺少字段："_s), qPrintable(reply.errorMessage()));
    else
        QCOMPARE(reply.errorMessage(), message);
    // Still serving.
    QCOMPARE(server.get(u"/api/v1/me"_s).status, 401);
}

void HttpTest::errorsUseTheErrorForm_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::addRow("unknown path") << "GET"_ba << u"/api/v1/nothing"_s << 404 << u"接口不存在"_s;
    QTest::addRow("root") << "GET"_ba << u"/"_s << 404 << u"接口不存在"_s;
    // A known path followed by something more must not match the shorter one.
    QTest::addRow("path with a trailing segment") << "GET"_ba << u"/api/v1/me/more"_s << 404 << u"接口不存在"_s;
    QTest::addRow("GET on a POST path") << "GET"_ba << u"/api/v1/auth/login"_s << 405 << u"不支持该请求方法"_s;
    // The request carries no token, yet the answer is 405 and not 401: the method is judged before
    // the sign-in.
    QTest::addRow("PUT on a message") << "PUT"_ba << u"/api/v1/messages/1"_s << 405 << u"不支持该请求方法"_s;
    QTest::addRow("unauthenticated") << "GET"_ba << u"/api/v1/me"_s << 401 << u"请先登录"_s;
}

void HttpTest::errorsUseTheErrorForm()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, message);

    TestService server;
    const TestReply reply = server.send(method, path);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.header("Content-Type").startsWith("application/json"));
    // Compares the whole list of keys, so any further member beside the error would fail the test.
    QCOMPARE(reply.json.keys(), QStringList{u"error"_s});
    QCOMPARE(reply.errorMessage(), message);
}

void HttpTest::bodyJustOverTheLimitIsRefused()
{
    ServiceConfig config;
    config.maxBodyBytes = 4096;
    TestService server(config);

    // Valid JSON with everything a registration needs, made long by padding.
    const auto body = [](qsizetype size) {
        QByteArray json = R"({"email":"big@example.com","password":"12345678","pad":")"_ba;
        // The 2 leaves room for the closing quote and brace. The opening part is 56 bytes, so a
        // size of 4096 gets 4038 bytes of padding and comes out at exactly 4096. The size must be
        // at least 58, or the padding length would be negative.
        json += QByteArray(size - json.size() - 2, 'x');
        json += "\"}";
        return json;
    };
    // A body of exactly the limit is accepted, so the limit itself is still allowed, and the extra
    // pad member does no harm.
    QCOMPARE(server.send("POST", u"/api/v1/auth/register"_s, body(4096)).status, 201);
    // One byte more is enough for the refusal.
    const TestReply refused = server.send("POST", u"/api/v1/auth/login"_s, body(4097));
    QCOMPARE(refused.status, 413);
    QCOMPARE(refused.errorMessage(), u"请求内容过大"_s);
}

void HttpTest::hugeBodyIsCutOffEarly()
{
    ServiceConfig config;
    config.maxBodyBytes = 4096;
    TestService server(config);

    // Raw socket, so the test sees exactly what the service does while the
    // client is still sending.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.url(u"/"_s).port());
    QVERIFY(socket.waitForConnected(5000));
    // The header promises 64 MiB, but the loop below queues at most 4 MiB. An answer can therefore
    // only come from a service that does not wait for the whole body.
    const qint64 announced = 64 * 1024 * 1024;
    socket.write("POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Content-Length: "
                 + QByteArray::number(announced) + "\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'x');
    QByteArray answer;
    qint64 sent = 0;
    while (sent < 4 * 1024 * 1024 && socket.state() == QAbstractSocket::ConnectedState) {
        // write counts what the socket has taken into its buffer, so sent is the amount queued and
        // not the amount the service has read.
        sent += socket.write(chunk);
        socket.waitForBytesWritten(100);
        QTest::qWait(1);
        answer += socket.readAll();
        // The blank line followed by a brace means the JSON of the answer has begun, so there is
        // no reason to go on sending.
        if (answer.contains("\r\n\r\n{"))
            break;
    }
    // The macro evaluates its condition repeatedly. That is harmless here, since readAll returns
    // only bytes not yet fetched and each round appends just the new ones.
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("请求内容过大"), 5000);
    QVERIFY2(answer.startsWith("HTTP/1.1 413 "), answer.left(80).constData());
    QVERIFY(answer.contains("Connection: close"));
    // The service stopped taking the body long before the announced size.
    QVERIFY(sent < announced / 4);
    // The announced close has to happen as well, although the client has not finished its request.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);

    QCOMPARE(server.get(u"/api/v1/me"_s).status, 401);
}

void HttpTest::markReadAcceptsTheLiteralNull()
{
    TestService server;
    const TestSession session = server.registerAccount(u"a@example.com"_s);
    // The message needs a sender, so an application is added first and its key delivers the
    // message to the account.
    const QString key = server.addApplication(u"应用"_s, {u"demoapp://cb"_s}).senderKey;
    const QString id = server.deliver(key, session.account, u"标题"_s).value(u"id"_s).toString();
    // The desktop client posts the four characters null as the body.
    const TestReply reply = server.send("POST", u"/api/v1/messages/%1/read"_s.arg(id), "null", session.accessToken);
    // The same four characters are refused with 400 on the paths in malformedBodies, so accepting
    // them is particular to this kind of request.
    QCOMPARE(reply.status, 200);
    QVERIFY(!reply.data().value(u"read_at"_s).isNull());
}

void HttpTest::headAnswerHasNoBody_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("statusLine");

    QTest::addRow("GET path") << "/api/v1/me"_ba << "HTTP/1.1 401 "_ba;
    // HEAD stands in for GET only, so a path that takes just POST refuses it like any other wrong
    // method.
    QTest::addRow("known path, other method") << "/api/v1/auth/login"_ba << "HTTP/1.1 405 "_ba;
    QTest::addRow("unknown path") << "/api/v1/nothing"_ba
                                  << "HTTP/1.1 404 "_ba;
}

void HttpTest::headAnswerHasNoBody()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, statusLine);

    TestService server;
    // Raw socket: a HEAD answer and the next answer on the same connection
    // must follow each other without anything between them.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.url(u"/"_s).port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("HEAD " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Sent without waiting for the first answer. It asks for the close and carries no token, so
    // its 401 marks where the second answer starts.
    socket.write("GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("请先登录"), 5000);

    QVERIFY2(answer.startsWith(statusLine), answer.left(80).constData());
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    // The length is still announced in the head even though no body follows it.
    QVERIFY(answer.left(headEnd).contains("Content-Length: "));
    // Skips the four bytes of the blank line. If the HEAD answer had a body, its bytes would stand
    // here in front of the next status line.
    const QByteArray rest = answer.mid(headEnd + 4);
    QVERIFY2(rest.startsWith("HTTP/1.1 401 "), rest.left(80).constData());
}

void HttpTest::headAndOptionsOnEveryPath_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("header"); // a header line the answer carries

    QTest::addRow("HEAD on the message list") << "HEAD /api/v1/messages HTTP/1.1"_ba << "HTTP/1.1 200 "_ba
                                              << "Content-Type: application/json"_ba;
    // An event stream normally stays open. If HEAD did the same, the request behind it would get
    // no answer and the wait for the close would run out.
    QTest::addRow("HEAD on the stream is not held open") << "HEAD /api/v1/messages/stream HTTP/1.1"_ba << "HTTP/1.1 200 "_ba
                                                         << "Content-Type: text/event-stream"_ba;
    // HEAD is absent from the allowed methods because the path has no GET; the message list in the
    // next row names both.
    QTest::addRow("HEAD on a POST path") << "HEAD /api/v1/auth/login HTTP/1.1"_ba << "HTTP/1.1 405 "_ba << "Allow: POST, OPTIONS"_ba;
    QTest::addRow("OPTIONS on a GET path") << "OPTIONS /api/v1/messages HTTP/1.1"_ba << "HTTP/1.1 204 "_ba << "Allow: GET, HEAD, OPTIONS"_ba;
    // The new service holds no message 7, so OPTIONS answers for the path without needing the
    // message to exist.
    QTest::addRow("OPTIONS on a message") << "OPTIONS /api/v1/messages/7 HTTP/1.1"_ba << "HTTP/1.1 204 "_ba << "Allow: DELETE, OPTIONS"_ba;
}

void HttpTest::headAndOptionsOnEveryPath()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);
    QFETCH(QByteArray, header);

    TestService server;
    const TestSession session = server.registerAccount(u"head@example.com"_s);
    RawClient client(server);
    // The token goes with every row, since the message list would otherwise answer 401 instead of
    // 200.
    client.socket.write(request + "\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + session.accessToken.toLatin1() + "\r\n\r\n");
    // The next answer on the connection must follow right after the head.
    client.socket.write("GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // The second request asks for the close, so reaching it means both answers are complete.
    QVERIFY(client.readUntilClosed(5000));
    const QByteArray &answer = client.received;
    QVERIFY2(answer.startsWith(statusLine), answer.left(80).constData());
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    QVERIFY2(answer.left(headEnd).contains(header), answer.left(headEnd).constData());
    // Neither HEAD nor 204 carries a body.
    const QByteArray rest = answer.mid(headEnd + 4);
    QVERIFY2(rest.startsWith("HTTP/1.1 401 "), rest.left(80).constData());
}

void HttpTest::stalledConnectionsAreClosed_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answerStart"); // empty: closed without a word

    // A client that never began a request gets no 408, just the close.
    QTest::addRow("nothing sent") << QByteArray() << QByteArray();
    QTest::addRow("half a request line") << "GET /api/v1/mess"_ba << "HTTP/1.1 408 "_ba;
    QTest::addRow("unfinished headers") << "GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\n"_ba << "HTTP/1.1 408 "_ba;
    // Four of the announced 100 bytes are sent, so the service is left waiting in the middle of
    // the body.
    QTest::addRow("unfinished body") << "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"lo"_ba
                                     << "HTTP/1.1 408 "_ba;
    // This request is complete and answered. What runs out afterwards is the idle time, which must
    // not produce a 408 on top of the 401.
    QTest::addRow("idle after an answer") << "GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"_ba << "HTTP/1.1 401 "_ba;
}

void HttpTest::stalledConnectionsAreClosed()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answerStart);

    TestService server(quickDeadlines());
    RawClient client(server);
    client.socket.write(sent);
    QVERIFY(client.readUntilClosed(3000));
    QVERIFY2(client.received.startsWith(answerStart), client.received.left(80).constData());
    // Any text starts with an empty one, so the check above proves nothing for the silent row and
    // emptiness is checked separately.
    if (answerStart.isEmpty())
        QVERIFY(client.received.isEmpty());
    // Exactly one answer: nothing follows an idle connection's answer.
    QCOMPARE(client.received.count("HTTP/1.1 "), answerStart.isEmpty() ? 0 : 1);
    QCOMPARE(server.get(u"/api/v1/me"_s).status, 401);
}

void HttpTest::connectionIsKeptOnlyWhenAsked_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("kept");

    // The defaults are opposite: HTTP/1.0 closes unless keep-alive is asked for, HTTP/1.1 stays
    // open unless close is.
    QTest::addRow("HTTP/1.0") << "GET /api/v1/me HTTP/1.0\r\n\r\n"_ba << false;
    QTest::addRow("HTTP/1.0 with keep-alive") << "GET /api/v1/me HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"_ba << true;
    QTest::addRow("HTTP/1.1") << "GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"_ba << true;
    // Written with a capital on purpose: the value has to be recognised whatever its case.
    QTest::addRow("HTTP/1.1 with close") << "GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Close\r\n\r\n"_ba << false;
}

void HttpTest::connectionIsKeptOnlyWhenAsked()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, kept);

    TestService server;
    RawClient client(server);
    client.socket.write(request);
    // The text is in the body, so once it is here the whole head has arrived and can be searched
    // for the Connection line.
    QVERIFY(client.readUntil("请先登录"));
    QCOMPARE(client.received.contains("Connection: close"), !kept);
    if (!kept) {
        QVERIFY(client.readUntilClosed(2000));
        return;
    }
    // Still there for the next request.
    client.received.clear();
    client.socket.write(request);
    // received was emptied before the second request; otherwise the text of the first answer would
    // satisfy this wait at once.
    QVERIFY(client.readUntil("请先登录"));
}

void HttpTest::connectionsOverTheCapAreRefused()
{
    ServiceConfig config;
    config.connections.maxConnections = 3;
    TestService server(config);

    // Held by pointer because a RawClient contains a socket, which can be neither copied nor moved
    // when the vector grows.
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(server));
        // Half a request, so the service has surely taken the connection.
        held.back()->socket.write("GET /api/v1/me HTTP/1.1\r\n");
        held.back()->socket.flush();
    }
    // Gives the service time to take the three connections, so that the next one is the fourth.
    QTest::qWait(100);
    RawClient refused(server);
    // The fourth client sends nothing: the refusal comes on connecting, without a request.
    QVERIFY(refused.readUntilClosed(3000));
    QVERIFY2(refused.received.startsWith("HTTP/1.1 503 "), refused.received.left(80).constData());
    QVERIFY(refused.received.contains("\"code\":\"service_busy\""));

    // A place that frees up is available again.
    held.pop_back();
    // Dropping the last client closes its socket, but the service notices a little later, so the
    // count is polled until it falls from 3 to 2. The refused connection is not in it.
    QTRY_COMPARE_WITH_TIMEOUT(server.service().openConnections(), 2, 3000);
    QCOMPARE(server.get(u"/api/v1/me"_s).status, 401);
}

void HttpTest::answersFollowTheOrderOfPipelinedRequests()
{
    TestService server;
    RawClient client(server);
    // The registration is answered later, off the event loop; the profile
    // request behind it must still be answered second.
    const QByteArray body = R"({"email":"pipe@example.com","password":"pipe-password"})"_ba;
    // The length is taken from the body itself, since it tells the service where this request ends
    // and the next one begins.
    client.socket.write("POST /api/v1/auth/register HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    client.socket.write("GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QVERIFY(client.readUntilClosed(5000));
    QVERIFY2(client.received.startsWith("HTTP/1.1 201 "), client.received.left(80).constData());
    // The second request has no token, so its 401 is easy to tell from the 201 of the registration
    // and shows where the second answer begins.
    const qsizetype second = client.received.indexOf("HTTP/1.1 401 ");
    QVERIFY(second > 0);
    QVERIFY(client.received.indexOf("access_token") < second);
}

QTEST_GUILESS_MAIN(HttpTest)
#include "tst_http.moc"
