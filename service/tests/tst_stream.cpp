/*
 * Tests the message event stream over HTTP: live delivery, replay after a reconnect, the line
 * format, and the ways a stream is refused or ended. Fixture supplies a server with two accounts
 * and a sender key; a test opens streams on it, causes events by delivering, reading or deleting
 * messages, and compares what the streams receive. Absence is mostly shown by order: a later event
 * is sent on purpose, and it must be the next one to arrive. Two tests use a plain socket instead
 * of StreamClient, where the pace of reading or the exact bytes matter.
 */
#include "streamclient.h"
#include "testservice.h"

#include <QJsonDocument>
#include <QRegularExpression>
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
    void eachEventIsFourLines();
    void idsIncreaseAndAreTheAccountsNotTheStreams();
    void resumingReplaysWhatFollowsThenGoesLive();
    void streamsAndPagesNameTheirPosition();
    void eventDuringALongReplayComesOnceAfterIt();
    void replayHoldsTheLastEvents_data();
    void replayHoldsTheLastEvents();
    void replayHoldsRecentEvents_data();
    void replayHoldsRecentEvents();
    void unknownIdSendsNothingOld_data();
    void unknownIdSendsNothingOld();
    void otherAccountsEventsAreNeverReplayed();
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

// Streams are built on the server's network object, so tests declare the fixture before their
// streams, and it is destroyed after them.
struct Fixture {
    explicit Fixture(ServiceConfig config = {})
        : server(std::move(config))
    {
        // The password is set explicitly so that tests can sign in to this account again and get a
        // second session.
        owner = server.registerAccount(u"owner@example.com"_s, u"owner-password"_s);
        other = server.registerAccount(u"other@example.com"_s, u"other-password"_s);
        senderKey = server.addApplication(u"监控中心"_s, {u"https://example.com/cb"_s}).senderKey;
    }

    // Returns at once, without waiting for the reply. The caller decides whether waitUntilOpen
    // should succeed or, for a refused stream, fail.
    std::unique_ptr<StreamClient> open(const QString &accessToken)
    {
        auto reader = std::make_unique<StreamClient>(server.network(), server.url(u"/api/v1/messages/stream"_s), accessToken);
        return reader;
    }

    // The id is passed on as raw bytes, so malformed values can be tried as well as real ones.
    std::unique_ptr<StreamClient> resume(const QString &accessToken, const QByteArray &lastEventId)
    {
        return std::make_unique<StreamClient>(server.network(), server.url(u"/api/v1/messages/stream"_s), accessToken, lastEventId);
    }

    // Delivers one message per title to the account, and returns the ids a
    // stream of the account gave the events.
    QList<QByteArray> deliverWatched(const TestSession &session, const QStringList &titles)
    {
        // The stream lives only as long as this call, so whatever is delivered afterwards can
        // reach the account only through another stream or a replay.
        auto stream = open(session.accessToken);
        QList<QByteArray> ids;
        if (!stream->waitUntilOpen())
            return ids;
        // Waiting for each event before the next delivery keeps ids and titles in step. An event
        // that fails to arrive leaves an empty id, so index i still belongs to title i; a stream
        // that does not open gives an empty list.
        for (const QString &title : titles) {
            server.deliver(senderKey, session.account, title);
            const auto event = stream->next();
            ids.append(event ? event->id.toLatin1() : QByteArray());
        }
        return ids;
    }

    // The titles a stream resumed after `lastEventId` is given before a
    // message delivered once it is open, which must follow them at once.
    QStringList replayAfter(const TestSession &session, const QByteArray &lastEventId)
    {
        auto stream = resume(session.accessToken, lastEventId);
        // The two texts in angle brackets tell a failure from an empty replay, which is a valid
        // result for many callers.
        if (!stream->waitUntilOpen())
            return {u"<not open>"_s};
        // Delivered last, this message marks the end of the replay. If messages 4 and 5 are owed,
        // the stream gives 4, 5 and then this title, and the result is {4, 5}; if nothing is owed,
        // the title comes first and the result is empty.
        server.deliver(senderKey, session.account, liveTitle);
        QStringList replayed;
        while (const auto event = stream->next()) {
            const QString title = event->data.value(u"title"_s).toString();
            if (title == liveTitle)
                return replayed;
            replayed.append(title);
        }
        replayed.append(u"<no live event>"_s);
        return replayed;
    }

    // Ends the loop in replayAfter, so no message that a replay may contain can carry this title.
    static inline const QString liveTitle = u"重连之后"_s;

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

    // The line break in the body checks that text with several lines comes through the stream
    // unchanged.
    const QJsonObject record = fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"磁盘告警"_s, u"warning"_s, u"剩余 5 GB\n请清理"_s);
    auto created = stream->next();
    QVERIFY(created);
    QCOMPARE(created->type, u"message.created"_s);
    QCOMPARE(created->data, record);

    const QString id = record.value(u"id"_s).toString();
    // Moves the clock so that read_at cannot match merely because it equals the time of creation.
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
    // The second mark-as-read came before the removal, so an event for it would turn up here in
    // place of the deletion.
    auto deleted = stream->next();
    QVERIFY(deleted);
    QCOMPARE(deleted->type, u"message.deleted"_s);
    // The record as it was, read, so that counters can follow without it listed.
    QCOMPARE(deleted->data, read.data());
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
    // Waiting for the owner's events first makes sure they have been sent before anything is
    // delivered to the other account.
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
    // A second sign-in gives the same account another session with its own tokens.
    const TestSession phone = fixture.server.login(u"owner@example.com"_s, u"owner-password"_s);
    auto laptopStream = fixture.open(fixture.owner.accessToken);
    auto phoneStream = fixture.open(phone.accessToken);
    QVERIFY(laptopStream->waitUntilOpen());
    QVERIFY(phoneStream->waitUntilOpen());

    const QJsonObject record = fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"新消息"_s);
    // Reading on the laptop is news for the phone.
    fixture.server.send("POST", u"/api/v1/messages/%1/read"_s.arg(record.value(u"id"_s).toString()), "null", fixture.owner.accessToken);
    // The laptop's stream must report the read as well, although the request was made with its own
    // session.
    for (StreamClient *stream : {laptopStream.get(), phoneStream.get()}) {
        auto created = stream->next();
        auto read = stream->next();
        QVERIFY(created && read);
        QCOMPARE(created->type, u"message.created"_s);
        QCOMPARE(read->type, u"message.read"_s);
    }
}

void StreamTest::eachEventIsFourLines()
{
    Fixture fixture;
    auto stream = fixture.open(fixture.owner.accessToken);
    QVERIFY(stream->waitUntilOpen());
    // CRLF and LF in the body must be escaped inside the JSON. A bare line break would split the
    // data line and break the event apart.
    fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"多行"_s, u"error"_s, u"第一行\r\n第二行\n"_s);
    QVERIFY(stream->next());

    const QStringList lines = stream->lines();
    // The other lines are found relative to this one. With the event line at index 5, the id is at
    // 4, the data at 6 and the closing blank line at 7, so at least 5 + 3 = 8 lines are needed.
    const qsizetype eventLine = lines.indexOf(u"event: message.created"_s);
    QVERIFY2(eventLine >= 1, qPrintable(lines.join(u'|')));
    QVERIFY(lines.size() >= eventLine + 3);
    // Ids are positive decimal numbers without sign or leading zero, the same form that a resuming
    // client has to send back.
    QVERIFY2(QRegularExpression(u"^id: [1-9][0-9]*$"_s).match(lines.at(eventLine - 1)).hasMatch(), qPrintable(lines.at(eventLine - 1)));
    QVERIFY(lines.at(eventLine + 1).startsWith(u"data: {"_s));
    QVERIFY(lines.at(eventLine + 1).endsWith(u'}'));
    QCOMPARE(lines.at(eventLine + 2), QString());
    // Everything before it is comments, blank lines and the mark of where the stream starts.
    for (qsizetype i = 0; i < eventLine - 1; ++i)
        QVERIFY2(lines.at(i).isEmpty() || lines.at(i).startsWith(u':') || lines.at(i).startsWith(u"id: "_s), qPrintable(lines.at(i)));
}

void StreamTest::idsIncreaseAndAreTheAccountsNotTheStreams()
{
    Fixture fixture;
    auto laptop = fixture.open(fixture.owner.accessToken);
    QVERIFY(laptop->waitUntilOpen());
    const QString first = fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"第一条"_s).value(u"id"_s).toString();
    // Opened after the first event, it numbers the later ones as the laptop
    // does.
    const TestSession phone = fixture.server.login(u"owner@example.com"_s, u"owner-password"_s);
    auto phoneStream = fixture.open(phone.accessToken);
    QVERIFY(phoneStream->waitUntilOpen());
    // Marking as read, removing and delivering cause three more events. The laptop therefore sees
    // four in all and the phone the last three.
    fixture.server.send("POST", u"/api/v1/messages/%1/read"_s.arg(first), "null", fixture.owner.accessToken);
    fixture.server.remove(u"/api/v1/messages/"_s + first, fixture.owner.accessToken);
    fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"第二条"_s);

    // Collects "id type" strings, so that one comparison covers both. It stops early when no event
    // comes, and the shorter list then fails the comparison.
    const auto take = [](StreamClient &stream, int count) {
        QStringList events;
        while (events.size() < count) {
            const auto event = stream.next();
            if (!event)
                break;
            events.append(event->id + u' ' + event->type);
        }
        return events;
    };
    const QStringList onLaptop = take(*laptop, 4);
    QCOMPARE(onLaptop.size(), 4);
    // Starting from 0 also requires the first id to be at least 1. Gaps between ids are allowed;
    // only the order is checked.
    qint64 previous = 0;
    for (const QString &event : onLaptop) {
        bool numeric = false;
        const qint64 id = event.section(u' ', 0, 0).toLongLong(&numeric);
        QVERIFY2(numeric && id > previous, qPrintable(onLaptop.join(u", "_s)));
        previous = id;
    }
    // The phone's list must equal the laptop's without its first entry. That also shows that a
    // stream opened without a last id is not sent earlier events.
    QCOMPARE(take(*phoneStream, 3), onLaptop.mid(1));
}

void StreamTest::resumingReplaysWhatFollowsThenGoesLive()
{
    Fixture fixture;
    auto live = fixture.open(fixture.owner.accessToken);
    QVERIFY(live->waitUntilOpen());
    const QString first = fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"甲"_s).value(u"id"_s).toString();
    const QString second = fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"乙"_s).value(u"id"_s).toString();
    fixture.server.advance(5);
    fixture.server.send("POST", u"/api/v1/messages/%1/read"_s.arg(first), "null", fixture.owner.accessToken);
    fixture.server.remove(u"/api/v1/messages/"_s + second, fixture.owner.accessToken);
    fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"丙"_s);
    // Puts id, type and data into one string, so that a replayed event is compared as a whole. The
    // id is everything before the first space, which is how it is taken out again below.
    const auto describe = [](const StreamClient::Event &event) {
        return event.id + u' ' + event.type + u' ' + QString::fromUtf8(QJsonDocument(event.data).toJson(QJsonDocument::Compact));
    };
    QStringList seen;
    // The five events in order: 甲 created, 乙 created, 甲 read, 乙 deleted, 丙 created.
    for (int i = 0; i < 5; ++i) {
        const auto event = live->next();
        QVERIFY(event);
        seen.append(describe(*event));
    }

    // Back after the second event: the three after it, exactly as they were
    // sent live, with their ids.
    auto resumed = fixture.resume(fixture.owner.accessToken, seen.at(1).section(u' ', 0, 0).toLatin1());
    QVERIFY(resumed->waitUntilOpen());
    QStringList replayed;
    for (int i = 0; i < 3; ++i) {
        const auto event = resumed->next();
        QVERIFY(event);
        replayed.append(describe(*event));
    }
    // Resuming after index 1 leaves indexes 2, 3 and 4. The deletion of 乙 is among them, so a
    // replay must carry events about messages that no longer exist.
    QCOMPARE(replayed, seen.mid(2));

    // Then live, each event once, on both streams alike.
    fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"丁"_s);
    fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"戊"_s);
    for (StreamClient *stream : {live.get(), resumed.get()}) {
        const auto fourth = stream->next();
        const auto fifth = stream->next();
        QVERIFY(fourth && fifth);
        QCOMPARE(fourth->data.value(u"title"_s).toString(), u"丁"_s);
        QCOMPARE(fifth->data.value(u"title"_s).toString(), u"戊"_s);
        // Live ids must carry on above the last replayed one, or a client resuming later would ask
        // from the wrong place.
        QVERIFY(fourth->id.toLongLong() > seen.last().section(u' ', 0, 0).toLongLong());
        QVERIFY(fifth->id.toLongLong() > fourth->id.toLongLong());
    }
    // Gives a duplicate that is still on its way time to arrive; without the pause the counts
    // below could be 0 too early.
    QTest::qWait(100);
    QCOMPARE(resumed->pendingEvents(), 0);
    QCOMPARE(live->pendingEvents(), 0);
}

void StreamTest::streamsAndPagesNameTheirPosition()
{
    Fixture fixture;
    // Asks the service again at each call, because the position moves on with every event.
    const auto pagePosition
        = [&] { return fixture.server.get(u"/api/v1/messages"_s, fixture.owner.accessToken).json.value(u"meta"_s).toObject().value(u"event_id"_s).toString(); };
    // Before any event: position 0, for the page and a new stream alike.
    QCOMPARE(pagePosition(), u"0"_s);
    auto first = fixture.open(fixture.owner.accessToken);
    QVERIFY(first->waitUntilOpen());
    // With no event to wait for, the connected comment serves as the sign that the opening lines
    // have arrived.
    QVERIFY(first->waitForComment(u": connected"_s));
    QCOMPARE(first->positions(), QStringList{u"0"_s});

    fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"甲"_s);
    const QString read = fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"乙"_s).value(u"id"_s).toString();
    fixture.server.send("POST", u"/api/v1/messages/%1/read"_s.arg(read), "null", fixture.owner.accessToken);
    QList<QString> ids;
    for (int i = 0; i < 3; ++i) {
        const auto event = first->next();
        QVERIFY(event);
        ids.append(event->id);
    }
    // The page stands where the stream does: after the read, its third event.
    QCOMPARE(pagePosition(), ids.last());

    // A new stream starts after the newest event.
    auto fresh = fixture.open(fixture.owner.accessToken);
    QVERIFY(fresh->waitUntilOpen());
    QVERIFY(fresh->waitForComment(u": connected"_s));
    // One position and no replay: a stream opened without a last id begins at the account's
    // current place.
    QCOMPARE(fresh->positions(), QStringList{ids.last()});

    // One that picks up names where it picks up, replays, then names the newest.
    auto resumed = fixture.resume(fixture.owner.accessToken, ids.first().toLatin1());
    QVERIFY(resumed->waitUntilOpen());
    QVERIFY(resumed->next() && resumed->next());
    // The second mark follows the replayed events and may arrive a moment after them, so the
    // comparison is retried.
    QTRY_COMPARE(resumed->positions(), (QStringList{ids.first(), ids.last()}));

    // An account's history starts after 0.
    auto fromTheStart = fixture.resume(fixture.owner.accessToken, "0");
    QVERIFY(fromTheStart->waitUntilOpen());
    // All three events are replayed: two messages created and one read. Position 0 is thus a valid
    // place to resume from, unlike an id that was not issued.
    QVERIFY(fromTheStart->next() && fromTheStart->next() && fromTheStart->next());
    QTRY_COMPARE(fromTheStart->positions(), (QStringList{u"0"_s, ids.last()}));

    // One that cannot pick up says where it starts instead.
    auto lost = fixture.resume(fixture.owner.accessToken, "9000");
    // 9000 lies beyond the three events of this account, so nothing is replayed and the single
    // mark names the newest event.
    QVERIFY(lost->waitUntilOpen());
    QVERIFY(lost->waitForComment(u": connected"_s));
    QCOMPARE(lost->positions(), QStringList{ids.last()});
}

namespace
{

// An event stream read off a plain socket, for a client that decides itself
// when it reads.
struct RawStream {
    // Bytes still in HTTP chunk framing, kept until a chunk is complete. The caller has to remove
    // the response header first, since read expects a chunk size at the front.
    QByteArray raw;
    // Unframed text waiting for the blank line that ends an event. Chunk borders need not match
    // event borders, so a rest is kept between calls.
    QByteArray text;
    // Grows together with titles: entry i in both lists belongs to the same event.
    QList<qint64> ids;
    QStringList titles;

    // Takes in what has arrived: the event-stream text of each whole chunk,
    // and of that each whole event.
    void read(QTcpSocket &socket)
    {
        raw += socket.readAll();
        for (;;) {
            const qsizetype lineEnd = raw.indexOf("\r\n");
            bool ok = false;
            // The size is hexadecimal and counts the content alone. For "1a" it is 26: with
            // lineEnd at 2, the chunk is whole once 2 + 2 + 26 + 2 = 32 bytes are there. Without a
            // complete size line ok stays false, and the loop waits for more input.
            const qsizetype size = lineEnd < 0 ? 0 : raw.left(lineEnd).toLongLong(&ok, 16);
            if (!ok || raw.size() < lineEnd + 2 + size + 2)
                break;
            text += raw.mid(lineEnd + 2, size);
            raw.remove(0, lineEnd + 2 + size + 2);
        }
        qsizetype blockEnd;
        while ((blockEnd = text.indexOf("\n\n")) >= 0) {
            // Splitting gives at least one field even for an empty block, so first() is valid;
            // value() returns an empty array for fields a shorter block lacks.
            const QList<QByteArray> fields = text.left(blockEnd).split('\n');
            text.remove(0, blockEnd + 2);
            // Marks of where the stream stands carry no event.
            if (!fields.first().startsWith("id: ") || !fields.value(1).startsWith("event: "))
                continue;
            // Cuts off the four characters of "id: "; the next line cuts the six of "data: "
            // before parsing the JSON.
            ids.append(fields.first().mid(4).toLongLong());
            titles.append(QJsonDocument::fromJson(fields.value(2).mid(6)).object().value(u"title"_s).toString());
        }
    }
};

} // namespace

void StreamTest::eventDuringALongReplayComesOnceAfterIt()
{
    Fixture fixture;
    // Fixes the point to resume from. The helper's stream is closed again by now, so the messages
    // below have to come from the replay.
    const QByteArray start = fixture.deliverWatched(fixture.owner, {u"起点"_s}).value(0);
    QVERIFY(!start.isEmpty());
    // About 9 MB to replay: more than the buffers between the service and a
    // client that reads slowly can take, so the replay has to wait for the
    // client, and the message below comes while it waits.
    const QString body(20000, u'长');
    // 150 messages of 20,000 characters, at three UTF-8 bytes each, come to 9,000,000 bytes.
    constexpr int owed = 150;
    QStringList expected;
    for (int i = 1; i <= owed; ++i) {
        expected.append(u"补发 %1"_s.arg(i));
        fixture.server.deliver(fixture.senderKey, fixture.owner.account, expected.last(), u"info"_s, body);
    }

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, fixture.server.port());
    QVERIFY(socket.waitForConnected(5000));
    // Both limits are needed: one for the system's buffer, one for Qt's own. Once they are full,
    // TCP flow control holds the service back.
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
    socket.setReadBufferSize(16 * 1024);
    socket.write("GET /api/v1/messages/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + fixture.owner.accessToken.toLatin1()
                 + "\r\nLast-Event-ID: " + start + "\r\n\r\n");
    // The first bytes show that the service has begun to answer, so the live message below is
    // delivered during the replay and not before it.
    QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() > 0, 5000);
    fixture.server.deliver(fixture.senderKey, fixture.owner.account, fixture.liveTitle);
    expected.append(fixture.liveTitle);

    // Zero lifts the limit, and the client now reads as fast as it can.
    socket.setReadBufferSize(0);
    RawStream stream;
    // The header may arrive in pieces, so input is gathered until its blank line is seen. Chunks
    // that came along with it stay in raw.
    QTRY_VERIFY_WITH_TIMEOUT((stream.raw += socket.readAll()).contains("\r\n\r\n"), 5000);
    QVERIFY2(stream.raw.startsWith("HTTP/1.1 200 "), stream.raw.left(80).constData());
    stream.raw.remove(0, stream.raw.indexOf("\r\n\r\n") + 4);
    // qWait keeps the event loop running, without which the socket would receive nothing. Running
    // out of time is no failure here; the comparison after the call reports what is missing.
    const auto readUntil = [&](qsizetype count, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (stream.titles.size() < count && !deadline.hasExpired()) {
            QTest::qWait(5);
            stream.read(socket);
        }
    };
    // 151 titles are expected: the 150 replayed ones, then the live message, which must come last
    // and once.
    readUntil(expected.size(), 30000);
    QCOMPARE(stream.titles, expected);
    QVERIFY(stream.ids.first() > start.toLongLong());
    // Looks for a neighbouring pair whose left id is not smaller than the right one. In 4, 5, 5 it
    // would stop at 5, 5; finding none means the ids rise strictly.
    QVERIFY(std::adjacent_find(stream.ids.cbegin(), stream.ids.cend(), std::greater_equal<>()) == stream.ids.cend());

    // Live from there on, without a second copy of anything.
    fixture.server.deliver(fixture.senderKey, fixture.owner.account, u"最后"_s);
    expected.append(u"最后"_s);
    readUntil(expected.size(), 5000);
    QTest::qWait(100);
    stream.read(socket);
    QCOMPARE(stream.titles, expected);
}

void StreamTest::replayHoldsTheLastEvents_data()
{
    QTest::addColumn<int>("resumeAfter");
    QTest::addColumn<QStringList>("replayed");
    // Five events, a window of three.
    QTest::addRow("the newest") << 5 << QStringList{};
    // The window holds events 3, 4 and 5. After event 3, the two that follow are owed.
    QTest::addRow("the oldest held") << 3 << QStringList{u"第 4 条"_s, u"第 5 条"_s};
    // The event itself is gone, but everything after it is held.
    QTest::addRow("just before the window") << 2 << QStringList{u"第 3 条"_s, u"第 4 条"_s, u"第 5 条"_s};
    // Event 2 is gone, so sending 3 to 5 would leave a gap the client could not notice. Nothing is
    // replayed instead.
    QTest::addRow("an event after it no longer held") << 1 << QStringList{};
}

void StreamTest::replayHoldsTheLastEvents()
{
    QFETCH(int, resumeAfter);
    QFETCH(QStringList, replayed);
    ServiceConfig config;
    config.replayWindow.events = 3;
    Fixture fixture(config);
    QStringList titles;
    for (int i = 1; i <= 5; ++i)
        titles.append(u"第 %1 条"_s.arg(i));
    // Real ids are collected rather than assumed to be 1 to 5. The rows count events from 1, hence
    // the subtraction below.
    const QList<QByteArray> ids = fixture.deliverWatched(fixture.owner, titles);
    QCOMPARE(ids.size(), 5);
    QCOMPARE(fixture.replayAfter(fixture.owner, ids.at(resumeAfter - 1)), replayed);
}

void StreamTest::replayHoldsRecentEvents_data()
{
    QTest::addColumn<QString>("resumeAfter");
    QTest::addColumn<int>("laterMinutes");
    QTest::addColumn<QStringList>("replayed");
    // A window of an hour; 甲 at 0, 乙 at 40 and 丙 at 80 minutes, then the
    // stream resumes some minutes later.
    QTest::addRow("held") << u"乙"_s << 10 << QStringList{u"丙"_s};
    // Age alone does not end a resume: what follows is still held.
    QTest::addRow("older than the window, what follows held") << u"甲"_s << 10 << QStringList{u"乙"_s, u"丙"_s};
    // Resumed at 80 + 21 = 101 minutes, the window reaches back to minute 41. 乙 from minute 40 has
    // just dropped out, but 丙 is held and nothing between them is missing.
    QTest::addRow("aged out since the last event") << u"乙"_s << 21 << QStringList{u"丙"_s};
    // Here 乙, which follows 甲, has aged out. 丙 is still held, but replaying it alone would hide
    // the gap, so nothing is sent.
    QTest::addRow("what follows aged out too") << u"甲"_s << 21 << QStringList{};
}

void StreamTest::replayHoldsRecentEvents()
{
    QFETCH(QString, resumeAfter);
    QFETCH(int, laterMinutes);
    QFETCH(QStringList, replayed);
    ServiceConfig config;
    config.replayWindow.age = std::chrono::hours(1);
    Fixture fixture(config);
    // Signed in afresh each time: an access token lasts a quarter of an hour.
    const auto signIn = [&fixture] { return fixture.server.login(u"owner@example.com"_s, u"owner-password"_s); };
    QHash<QString, QByteArray> ids;
    for (const QString &title : {u"甲"_s, u"乙"_s, u"丙"_s}) {
        // No step before the first title, so the deliveries fall at minutes 0, 40 and 80.
        if (!ids.isEmpty())
            fixture.server.advance(40 * 60);
        ids.insert(title, fixture.deliverWatched(signIn(), {title}).value(0));
        QVERIFY(!ids.value(title).isEmpty());
    }
    fixture.server.advance(laterMinutes * 60);
    QCOMPARE(fixture.replayAfter(signIn(), ids.value(resumeAfter)), replayed);
}

void StreamTest::unknownIdSendsNothingOld_data()
{
    // <first> stands for the id of the first of two held events, <next> for
    // the one after the last.
    QTest::addColumn<QByteArray>("lastEventId");
    // One above the last id, so not issued when the stream opens. The live message sent afterwards
    // may get this number and must still arrive.
    QTest::addRow("never issued") << "<next>"_ba;
    // Fits into 64 bits, so it has to be refused as an unknown id and not as a number that cannot
    // be read.
    QTest::addRow("far beyond") << "9000000000000000"_ba;
    QTest::addRow("empty") << ""_ba;
    // This row and those down to "hexadecimal" are built around the real first id. A lenient
    // parser that still found it would replay the second message and fail the test.
    QTest::addRow("negative") << "-<first>"_ba;
    QTest::addRow("plus sign") << "+<first>"_ba;
    QTest::addRow("leading zero") << "0<first>"_ba;
    QTest::addRow("fraction") << "<first>.0"_ba;
    QTest::addRow("trailing text") << "<first>abc"_ba;
    QTest::addRow("hexadecimal") << "0x<first>"_ba;
    QTest::addRow("beyond 64 bits") << "99999999999999999999"_ba;
    QTest::addRow("text") << "最后一条"_ba;
}

void StreamTest::unknownIdSendsNothingOld()
{
    QFETCH(QByteArray, lastEventId);
    Fixture fixture;
    const QList<QByteArray> ids = fixture.deliverWatched(fixture.owner, {u"旧的一"_s, u"旧的二"_s});
    QCOMPARE(ids.size(), 2);
    // Rows without a placeholder pass through both replacements unchanged.
    lastEventId.replace("<first>", ids.first());
    lastEventId.replace("<next>", QByteArray::number(ids.last().toLongLong() + 1));
    QCOMPARE(fixture.replayAfter(fixture.owner, lastEventId), QStringList{});
}

void StreamTest::otherAccountsEventsAreNeverReplayed()
{
    Fixture fixture;
    const QList<QByteArray> owners = fixture.deliverWatched(fixture.owner, {u"主人一"_s, u"主人二"_s});
    const QList<QByteArray> others = fixture.deliverWatched(fixture.other, {u"他人一"_s});
    // The owner's third event comes after the other account's only one. It must be missing from
    // that account's replay, while the owner's replay must run across the gap without a foreign
    // event.
    fixture.deliverWatched(fixture.owner, {u"主人三"_s});
    QCOMPARE(owners.size(), 2);
    QCOMPARE(others.size(), 1);

    QCOMPARE(fixture.replayAfter(fixture.other, others.first()), QStringList{});
    QCOMPARE(fixture.replayAfter(fixture.owner, owners.first()), (QStringList{u"主人二"_s, u"主人三"_s}));
}

void StreamTest::heartbeatIsACommentLine()
{
    ServiceConfig config;
    // A short interval, so that the test sees a heartbeat soon after opening.
    config.heartbeat = std::chrono::milliseconds(50);
    Fixture fixture(config);
    auto stream = fixture.open(fixture.owner.accessToken);
    QVERIFY(stream->waitUntilOpen());
    QVERIFY(stream->waitForComment(u": heartbeat"_s));
    // A heartbeat must not count as an event, and it leaves the stream open.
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
        // The first refresh spends the token and succeeds; the second shows it again, is refused
        // and revokes the session.
        QCOMPARE(fixture.server.post(u"/api/v1/auth/refresh"_s, laptopToken).status, 200);
        QCOMPARE(fixture.server.post(u"/api/v1/auth/refresh"_s, laptopToken).status, 401);
    } else {
        QCOMPARE(fixture.server.post(u"/api/v1/auth/logout"_s, laptopToken).status, 200);
    }
    // The service has to close the stream itself, since the client sends nothing more on it.
    QVERIFY(laptopStream->waitUntilFinished());
    // Delivered after the laptop's stream has ended. The phone's stream belongs to the same
    // account but to another session, so it stays open and gets the message.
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
        // An hour is well past the quarter of an hour an access token lasts.
        fixture.server.advance(3600);
    }
    auto stream = fixture.open(token);
    QVERIFY(!stream->waitUntilOpen());
    QCOMPARE(stream->status(), 401);
    // A refusal is a complete reply that ends, not a stream left open without events.
    QVERIFY(stream->waitUntilFinished());
}

void StreamTest::tooManyStreamsAreRefused()
{
    ServiceConfig config;
    config.maxStreamsPerAccount = 2;
    Fixture fixture(config);
    // Both streams use the same token, and the limit counts them separately.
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
    // The service may notice the closed connection a little later, so opening is tried repeatedly.
    // The temporary stream of each attempt is closed again at once and does not use up the place.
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
    // Waits until the stream is running, so that the shutdown meets an open stream and not a
    // request still being handled.
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains(": connected"), 5000);

    // Set up before shutDown, so that the signal is recorded even if it is emitted during the
    // call.
    QSignalSpy stopped(&fixture.server.service(), &Service::stopped);
    fixture.server.service().shutDown();
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    received += socket.readAll();
    // The first line break ends the chunk before; the zero-sized chunk and the blank line after it
    // then close the body. Without them a client would see a reply that was cut off.
    QVERIFY2(received.endsWith("\r\n0\r\n\r\n"), received.right(40).constData());
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 5000);

    // Nothing new is taken any more.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, fixture.server.port());
    // The attempt has to end unconnected, as the service no longer takes connections on its port.
    QTRY_COMPARE_WITH_TIMEOUT(late.state(), QAbstractSocket::UnconnectedState, 5000);
}

QTEST_GUILESS_MAIN(StreamTest)
#include "tst_stream.moc"
