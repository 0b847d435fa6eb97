#include "eventstreamreader.h"
#include "testservice.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

// The event stream: what it delivers, to whom, and in which line format.
class StreamTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversCreatedReadAndDeleted();
    void eventsGoOnlyToTheOwnersStreams();
    void everyOpenStreamOfTheAccountHearsIt();
    void eachEventIsThreeLines();
    void heartbeatIsACommentLine();
    void endingASessionEndsOnlyItsStreams_data();
    void endingASessionEndsOnlyItsStreams();
    void refusedWithoutValidToken_data();
    void refusedWithoutValidToken();
    void tooManyStreamsAreRefused();
    void shutdownEndsStreamsProperly();
};

namespace
{

struct Fixture {
    explicit Fixture(ServiceConfig config = {})
        : server(std::move(config))
    {
        owner = server.registerAccount(u"owner@example.com"_s, u"owner-password"_s);
        other = server.registerAccount(u"other@example.com"_s, u"other-password"_s);
        senderKey = server.addApplication(u"监控中心"_s, {u"https://example.com/cb"_s}).senderKey;
    }

    std::unique_ptr<EventStreamReader> open(const QString &accessToken)
    {
        auto reader = std::make_unique<EventStreamReader>(server.network(), server.url(u"/api/v1/messages/stream"_s), accessToken);
        return reader;
    }

    TestService server;
    TestSession owner;
    TestSession other;
    QString senderKey;
};

} // namespace

void StreamTest::deliversCreatedReadAndDeleted()
{
    Fixture fixture;
    auto stream = fixture.open(fixture.owner.accessToken);
    QVERIFY(stream->waitUntilOpen());
    QCOMPARE(stream->header("Content-Type"), "text/event-stream; charset=utf-8"_ba);

    const QJsonObject record = fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"磁盘告警"_s, u"warning"_s, u"剩余 5 GB\n请清理"_s);
    auto created = stream->next();
    QVERIFY(created);
    QCOMPARE(created->type, u"message.created"_s);
    QCOMPARE(created->data, record);

    const QString id = record.value(u"id"_s).toString();
    fixture.server.advance(5);
    const TestReply read = fixture.server.send("POST", u"/api/v1/messages/%1/read"_s.arg(id), "null", fixture.owner.accessToken);
    QCOMPARE(read.status, 200);
    auto readEvent = stream->next();
    QVERIFY(readEvent);
    QCOMPARE(readEvent->type, u"message.read"_s);
    QCOMPARE(readEvent->data, read.data());
    QCOMPARE(readEvent->data.value(u"read_at"_s).toString(), fixture.server.now().toString(Qt::ISODateWithMs));

    // Marking it again changes nothing, so nothing is pushed.
    QCOMPARE(fixture.server.send("POST", u"/api/v1/messages/%1/read"_s.arg(id), "null", fixture.owner.accessToken).status, 200);
    QCOMPARE(fixture.server.remove(u"/api/v1/messages/"_s + id, fixture.owner.accessToken).status, 200);
    auto deleted = stream->next();
    QVERIFY(deleted);
    QCOMPARE(deleted->type, u"message.deleted"_s);
    QCOMPARE(deleted->data, (QJsonObject{{u"id"_s, id}}));
    QCOMPARE(stream->pendingEvents(), 0);
}

void StreamTest::eventsGoOnlyToTheOwnersStreams()
{
    Fixture fixture;
    auto ownerStream = fixture.open(fixture.owner.accessToken);
    auto otherStream = fixture.open(fixture.other.accessToken);
    QVERIFY(ownerStream->waitUntilOpen());
    QVERIFY(otherStream->waitUntilOpen());

    const QJsonObject record = fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"只给主人"_s);
    QVERIFY(ownerStream->next());
    QCOMPARE(fixture.server.remove(u"/api/v1/messages/"_s + record.value(u"id"_s).toString(), fixture.owner.accessToken).status, 200);
    QVERIFY(ownerStream->next());

    // The other account's stream saw neither, though it had every chance:
    // a message for it arrives after them and is the first thing it gets.
    fixture.server.deliver(fixture.senderKey, fixture.other.account, u"给另一个人"_s);
    auto first = otherStream->next();
    QVERIFY(first);
    QCOMPARE(first->data.value(u"title"_s).toString(), u"给另一个人"_s);
    QCOMPARE(otherStream->pendingEvents(), 0);
    QCOMPARE(ownerStream->pendingEvents(), 0);
}

void StreamTest::everyOpenStreamOfTheAccountHearsIt()
{
    Fixture fixture;
    const TestSession phone = fixture.server.login(u"owner@example.com"_s, u"owner-password"_s);
    auto laptopStream = fixture.open(fixture.owner.accessToken);
    auto phoneStream = fixture.open(phone.accessToken);
    QVERIFY(laptopStream->waitUntilOpen());
    QVERIFY(phoneStream->waitUntilOpen());

    const QJsonObject record = fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"新消息"_s);
    // Reading on the laptop is news for the phone.
    fixture.server.send("POST", u"/api/v1/messages/%1/read"_s.arg(record.value(u"id"_s).toString()), "null", fixture.owner.accessToken);
    for (EventStreamReader *stream : {laptopStream.get(), phoneStream.get()}) {
        auto created = stream->next();
        auto read = stream->next();
        QVERIFY(created && read);
        QCOMPARE(created->type, u"message.created"_s);
        QCOMPARE(read->type, u"message.read"_s);
    }
}

void StreamTest::eachEventIsThreeLines()
{
    Fixture fixture;
    auto stream = fixture.open(fixture.owner.accessToken);
    QVERIFY(stream->waitUntilOpen());
    fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"多行"_s, u"error"_s, u"第一行\r\n第二行\n"_s);
    QVERIFY(stream->next());

    const QStringList lines = stream->lines();
    const qsizetype eventLine = lines.indexOf(u"event: message.created"_s);
    QVERIFY2(eventLine >= 0, qPrintable(lines.join(u'|')));
    QVERIFY(lines.size() >= eventLine + 3);
    QVERIFY(lines.at(eventLine + 1).startsWith(u"data: {"_s));
    QVERIFY(lines.at(eventLine + 1).endsWith(u'}'));
    QCOMPARE(lines.at(eventLine + 2), QString());
    // Everything before it is comments and blank lines.
    for (qsizetype i = 0; i < eventLine; ++i)
        QVERIFY(lines.at(i).isEmpty() || lines.at(i).startsWith(u':'));
}

void StreamTest::heartbeatIsACommentLine()
{
    ServiceConfig config;
    config.heartbeat = std::chrono::milliseconds(50);
    Fixture fixture(config);
    auto stream = fixture.open(fixture.owner.accessToken);
    QVERIFY(stream->waitUntilOpen());
    QVERIFY(stream->waitForComment(u": heartbeat"_s));
    QCOMPARE(stream->pendingEvents(), 0);
    QVERIFY(!stream->finished());
}

void StreamTest::endingASessionEndsOnlyItsStreams_data()
{
    QTest::addColumn<bool>("byReplay"); // else by signing out
    QTest::addRow("sign-out") << false;
    // A replayed refresh token revokes the session it belonged to.
    QTest::addRow("replayed refresh token") << true;
}

void StreamTest::endingASessionEndsOnlyItsStreams()
{
    QFETCH(bool, byReplay);
    Fixture fixture;
    const TestSession phone = fixture.server.login(u"owner@example.com"_s, u"owner-password"_s);
    auto laptopStream = fixture.open(fixture.owner.accessToken);
    auto phoneStream = fixture.open(phone.accessToken);
    QVERIFY(laptopStream->waitUntilOpen());
    QVERIFY(phoneStream->waitUntilOpen());

    const QJsonObject laptopToken{{u"refresh_token"_s, fixture.owner.refreshToken}};
    if (byReplay) {
        QCOMPARE(fixture.server.post(u"/api/v1/auth/refresh"_s, laptopToken).status, 200);
        QCOMPARE(fixture.server.post(u"/api/v1/auth/refresh"_s, laptopToken).status, 401);
    } else {
        QCOMPARE(fixture.server.post(u"/api/v1/auth/logout"_s, laptopToken).status, 200);
    }
    QVERIFY(laptopStream->waitUntilFinished());
    fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"仍然送达"_s);
    QVERIFY(phoneStream->next());
    QVERIFY(!phoneStream->finished());
    QCOMPARE(laptopStream->pendingEvents(), 0);
}

void StreamTest::refusedWithoutValidToken_data()
{
    QTest::addColumn<QString>("token");
    QTest::addRow("no token") << QString();
    QTest::addRow("made-up token") << u"made-up"_s;
    QTest::addRow("expired token") << u"<expired>"_s;
}

void StreamTest::refusedWithoutValidToken()
{
    QFETCH(QString, token);
    Fixture fixture;
    if (token == u"<expired>"_s) {
        token = fixture.owner.accessToken;
        fixture.server.advance(3600);
    }
    auto stream = fixture.open(token);
    QVERIFY(!stream->waitUntilOpen());
    QCOMPARE(stream->status(), 401);
    QVERIFY(stream->waitUntilFinished());
}

void StreamTest::tooManyStreamsAreRefused()
{
    ServiceConfig config;
    config.maxStreamsPerAccount = 2;
    Fixture fixture(config);
    auto first = fixture.open(fixture.owner.accessToken);
    auto second = fixture.open(fixture.owner.accessToken);
    QVERIFY(first->waitUntilOpen());
    QVERIFY(second->waitUntilOpen());
    auto third = fixture.open(fixture.owner.accessToken);
    QVERIFY(!third->waitUntilOpen());
    QCOMPARE(third->status(), 429);
    // Another account is not affected.
    auto other = fixture.open(fixture.other.accessToken);
    QVERIFY(other->waitUntilOpen());
    // Closing one makes room again.
    first.reset();
    QTRY_VERIFY(fixture.open(fixture.owner.accessToken)->waitUntilOpen());
}

void StreamTest::shutdownEndsStreamsProperly()
{
    Fixture fixture;
    // Raw, to see the very last bytes: the chunk that ends the body.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, fixture.server.port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET /api/v1/messages/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + fixture.owner.accessToken.toLatin1() + "\r\n\r\n");
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains(": connected"), 5000);

    QSignalSpy stopped(&fixture.server.service(), &Service::stopped);
    fixture.server.service().shutDown();
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    received += socket.readAll();
    QVERIFY2(received.endsWith("\r\n0\r\n\r\n"), received.right(40).constData());
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 5000);

    // Nothing new is taken any more.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, fixture.server.port());
    QTRY_COMPARE_WITH_TIMEOUT(late.state(), QAbstractSocket::UnconnectedState, 5000);
}

QTEST_GUILESS_MAIN(StreamTest)
#include "tst_stream.moc"
