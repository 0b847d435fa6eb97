#include "testservice.h"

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
};

void HttpTest::malformedBodies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    const QList<QString> paths{u"/api/v1/auth/register"_s, u"/api/v1/auth/login"_s,      u"/api/v1/auth/refresh"_s,
                               u"/api/v1/auth/logout"_s,   u"/oauth/v1/quick-account"_s, u"/oauth/v1/token"_s};
    for (const QString &path : paths) {
        const QByteArray p = path.toLatin1();
        QTest::addRow("%s: not JSON", p.constData()) << path << "{\"email\": "_ba << u"请求内容不是有效的 JSON"_s;
        QTest::addRow("%s: empty", p.constData()) << path << QByteArray() << u"请求内容不能为空"_s;
        QTest::addRow("%s: null", p.constData()) << path << "null"_ba << u"请求内容必须是 JSON 对象"_s;
        QTest::addRow("%s: array", p.constData()) << path << "[]"_ba << u"请求内容必须是 JSON 对象"_s;
        QTest::addRow("%s: string", p.constData()) << path << "\"x\""_ba << u"请求内容必须是 JSON 对象"_s;
        QTest::addRow("%s: broken UTF-8", p.constData()) << path << "{\"login\": \"\xff\xfe\"}"_ba << u"请求内容不是有效的 JSON"_s;
        QTest::addRow("%s: no members", p.constData()) << path << "{}"_ba << QString();
    }
}

void HttpTest::malformedBodies()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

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
    QTest::addRow("path with a trailing segment") << "GET"_ba << u"/api/v1/me/more"_s << 404 << u"接口不存在"_s;
    QTest::addRow("GET on a POST path") << "GET"_ba << u"/api/v1/auth/login"_s << 405 << u"不支持该请求方法"_s;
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
        json += QByteArray(size - json.size() - 2, 'x');
        json += "\"}";
        return json;
    };
    QCOMPARE(server.send("POST", u"/api/v1/auth/register"_s, body(4096)).status, 201);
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
    const qint64 announced = 64 * 1024 * 1024;
    socket.write("POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Content-Length: "
                 + QByteArray::number(announced) + "\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'x');
    QByteArray answer;
    qint64 sent = 0;
    while (sent < 4 * 1024 * 1024 && socket.state() == QAbstractSocket::ConnectedState) {
        sent += socket.write(chunk);
        socket.waitForBytesWritten(100);
        QTest::qWait(1);
        answer += socket.readAll();
        if (answer.contains("\r\n\r\n{"))
            break;
    }
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("请求内容过大"), 5000);
    QVERIFY2(answer.startsWith("HTTP/1.1 413 "), answer.left(80).constData());
    QVERIFY(answer.contains("Connection: close"));
    // The service stopped taking the body long before the announced size.
    QVERIFY(sent < announced / 4);
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);

    QCOMPARE(server.get(u"/api/v1/me"_s).status, 401);
}

void HttpTest::markReadAcceptsTheLiteralNull()
{
    TestService server;
    const TestSession session = server.registerAccount(u"a@example.com"_s);
    const QString key = server.addApplication(u"应用"_s, {u"demoapp://cb"_s}).senderKey;
    const QString id = server.deliver(key, session.account, u"标题"_s).value(u"id"_s).toString();
    // The desktop client posts the four characters null as the body.
    const TestReply reply = server.send("POST", u"/api/v1/messages/%1/read"_s.arg(id), "null", session.accessToken);
    QCOMPARE(reply.status, 200);
    QVERIFY(!reply.data().value(u"read_at"_s).isNull());
}

void HttpTest::headAnswerHasNoBody_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("statusLine");

    QTest::addRow("known path, other method") << "/api/v1/me"_ba
                                              << "HTTP/1.1 405 "_ba;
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
    socket.write("GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("请先登录"), 5000);

    QVERIFY2(answer.startsWith(statusLine), answer.left(80).constData());
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    QVERIFY(answer.left(headEnd).contains("Content-Length: "));
    const QByteArray rest = answer.mid(headEnd + 4);
    QVERIFY2(rest.startsWith("HTTP/1.1 401 "), rest.left(80).constData());
}

QTEST_GUILESS_MAIN(HttpTest)
#include "tst_http.moc"
