/*
 * Checks that an incremental reader of event streams gives the same events, ids, position marks
 * and errors however the body is cut into chunks. The table-driven tests hand each body to replay,
 * which feeds the pieces, drains the reader after each one, then finishes it and collects
 * everything in one Outcome. Chunk sizes and split points come from helpers that try everything on
 * small bodies and a selection on bodies around the line limit. Two further tests drive the reader
 * by hand, because they check when a line is delivered or refused, which the collected result
 * cannot show.
 */
#include "api/eventstreamreader.h"

#include <QJsonDocument>
#include <QTest>
#include <set>

using namespace Qt::StringLiterals;

namespace
{
// What one body yields: each event as "type {compact json}", then the error, if any.
// Each event's stream id (with its part, "id/part", after the first under an
// id), the position marks and the reader's last id at the end go alongside.
struct Outcome {
    QStringList events;
    QString error;
    // The stream id carried by the exception, kept apart from lastId because an error can name an
    // id that has not been taken as the last one yet.
    QString errorId;
    QStringList ids;
    QStringList marks;
    QString lastId;
};

// The record is written out again as compact JSON, so spacing between tokens in the body is lost
// and expected strings have to be in compact form.
QString render(const MessageEvent &event)
{
    return event.type + u' ' + QString::fromUtf8(QJsonDocument(event.message.record()).toJson(QJsonDocument::Compact));
}

// Calls next() until it has nothing more to give. Results go straight into the caller's outcome,
// so events read before next() throws are kept. Marks are left out of events and ids, which
// therefore stay parallel. Under id 5 a first event is recorded as "5" and the next one as "5/1".
void drain(EventStreamReader &reader, Outcome &outcome)
{
    while (const std::optional<MessageEvent> event = reader.next()) {
        if (event->kind() == MessageEvent::Kind::Position) {
            outcome.marks.append(event->streamId);
            continue;
        }
        outcome.events.append(render(*event));
        outcome.ids.append(event->part == 0 ? event->streamId : event->streamId + u'/' + QString::number(event->part));
    }
}

// Feeds the body in the pieces that start at `cuts` (ascending, inside the body).
Outcome replay(QByteArrayView body, const QList<qsizetype> &cuts)
{
    // Reader and outcome live outside the try block, so the last id can still be read after an
    // error and the events gathered up to then are returned with it.
    EventStreamReader reader;
    Outcome outcome;
    try {
        qsizetype from = 0;
        for (const qsizetype cut : cuts) {
            // With a body of 10 bytes and the single cut 3, this feeds bytes 0 to 2 and the call
            // after the loop feeds 3 to 9. Draining after each piece makes the reader stop and
            // resume at each cut.
            reader.feed(body.sliced(from, cut - from));
            drain(reader, outcome);
            from = cut;
        }
        reader.feed(body.sliced(from));
        drain(reader, outcome);
        // Tells the reader that no more bytes will come, which lets a last line without a break
        // count. That line can still yield an event or an error, so the reader is drained once
        // more.
        reader.finish();
        drain(reader, outcome);
    } catch (const StreamFormatError &error) {
        outcome.error = QString::fromUtf8(error.what());
        outcome.errorId = error.streamId;
    }
    outcome.lastId = reader.lastEventId();
    return outcome;
}

// For size 4 and a body of 10 the cuts are 4 and 8, leaving a shorter last piece. The strict
// comparison avoids a cut at the very end, and a size as large as the body gives no cuts, so the
// body goes in whole.
QList<qsizetype> cutsEvery(qsizetype size, qsizetype body)
{
    QList<qsizetype> cuts;
    for (qsizetype cut = size; cut < body; cut += size) {
        cuts.append(cut);
    }
    return cuts;
}

// Small bodies are cut in every way asked for. Replaying a body of a quarter
// at every size and position would take hours, so those are cut at the sizes
// that cross the line limit and near every place where a line, the limit or
// the body ends, which is where the reader's bookkeeping acts.
constexpr qsizetype everyCutUpTo = 16 * 1024;

// Up to the threshold each size from 1 to n is tried. An empty body yields no sizes, and a test
// looping over them would then check nothing.
QList<qsizetype> chunkSizes(QByteArrayView body)
{
    const qsizetype n = body.size();
    if (n <= everyCutUpTo) {
        QList<qsizetype> sizes;
        for (qsizetype size = 1; size <= n; ++size) {
            sizes.append(size);
        }
        return sizes;
    }
    const qsizetype limit = EventStreamReader::maxLineBytes;
    // The set drops duplicates, which arise when n lies close to the limit. A size above n does no
    // harm: it produces no cuts and replays the body in one piece.
    std::set<qsizetype> sizes{1, 2, 3, 7, 4096, 65536, limit - 1, limit, limit + 1, n - 1, n};
    return QList<qsizetype>(sizes.begin(), sizes.end());
}

// Each position splits the body into exactly two non-empty pieces, so 0 and n are left out. This
// complements chunkSizes: for a long body it places a single cut at a chosen spot, where equal
// chunks rarely fall.
QList<qsizetype> splitPositions(QByteArrayView body)
{
    const qsizetype n = body.size();
    std::set<qsizetype> positions;
    const auto near = [&](qsizetype at, qsizetype reach) {
        for (qsizetype p = at - reach; p <= at + reach; ++p) {
            if (p > 0 && p < n) {
                positions.insert(p);
            }
        }
    };
    if (n <= everyCutUpTo) {
        near(0, n);
    } else {
        near(0, 4);
        near(n, 4);
        qsizetype lineStart = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (body[i] == '\n' || body[i] == '\r') {
                near(i, 4);
                // The point where the current line would reach the limit. For a line starting at
                // byte 15 that is 15 + 1048576 = 1048591. For short lines the point may fall in a
                // later line or past the end, and near drops whatever lies outside the body.
                near(lineStart + EventStreamReader::maxLineBytes, 2);
                lineStart = i + 1;
            }
        }
        // The loop handles a line when it meets its break, so a last line without one still needs
        // its limit point added here.
        near(lineStart + EventStreamReader::maxLineBytes, 2);
    }
    return QList<qsizetype>(positions.begin(), positions.end());
}

// Cuts the text at 300 characters, as a failure in a row with a line of 1 MiB would otherwise
// print all of it.
QString shown(const Outcome &outcome)
{
    QString text = outcome.events.join(u" | "_s) + u" / error: "_s + outcome.error;
    return text.size() > 300 ? text.left(300) + u"…"_s : text;
}

// A body naming its event plainly "message" is expected to arrive as message.created, hence the
// fixed type here. Names with the "message." prefix keep their own type and use typed.
QString created(const char *json)
{
    return u"message.created "_s + QString::fromUtf8(json);
}

QString typed(const char *type, const char *json)
{
    return QString::fromUtf8(type) + u' ' + QString::fromUtf8(json);
}

// A data line of exactly `length` bytes holding one JSON object.
QByteArray dataLineOf(qsizetype length)
{
    // Head and tail take 12 and 2 bytes, so a length of 1048576 leaves 1048562 for the padding.
    // The length has to be at least 14 and does not include a line break.
    const QByteArray head = R"(data: {"p":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(length - head.size() - tail.size(), 'x') + tail;
}

QString paddedEvent(qsizetype lineLength)
{
    // Dropping the 6 bytes of "data: " leaves the JSON object. The temporary array lives until
    // created has copied its text.
    return created(dataLineOf(lineLength).sliced(6).constData());
}
}

// Qt Test runs each slot once per row of its _data partner. The last two slots have no partner and
// run once.
class TestEventStreamReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheSameAtEveryChunking_data();
    void readsTheSameAtEveryChunking();
    void keepsTheLastEventIdAtEveryChunking_data();
    void keepsTheLastEventIdAtEveryChunking();
    void marksPositionsAndWhereABodyBroke_data();
    void marksPositionsAndWhereABodyBroke();
    void deliversEachLineAsSoonAsItEnds();
    void failsALineAsSoonAsItOutgrowsTheLimit();
};

void TestEventStreamReader::readsTheSameAtEveryChunking_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("error"); // a part of the error's text; empty when the body reads cleanly

    const QString notUtf8 = u"not valid UTF-8"_s;
    const QString notJson = u"not JSON"_s;
    const QString tooLong = u"longer than 1048576 bytes"_s;

    QTest::addRow("message named after a space") << QByteArray("event: message\ndata: {\"id\":\"1\"}\n\n") << QStringList{created(R"({"id":"1"})")}
                                                 << QString();
    QTest::addRow("message.read without spaces") << QByteArray("event:message.read\ndata:{\"id\":\"1\"}\n\n")
                                                 << QStringList{typed("message.read", R"({"id":"1"})")} << QString();
    // No name is in force yet, so the first data line is dropped although its JSON is valid.
    QTest::addRow("data before any event line is ignored")
        << QByteArray("data: {\"id\":\"0\"}\n\nevent: message\ndata: {\"id\":\"1\"}\n\n") << QStringList{created(R"({"id":"1"})")} << QString();
    QTest::addRow("other names deliver nothing") << QByteArray("event: ping\ndata: {}\n\n") << QStringList() << QString();
    // Common event-stream parsing joins the data lines of a block into one event. This reader
    // delivers one event per data line instead, and the expectation depends on that.
    QTest::addRow("every data line under one name is an event")
        << QByteArray("event: message.deleted\ndata: {\"id\":\"1\"}\ndata: {\"id\":\"2\"}\n\n")
        << QStringList{typed("message.deleted", R"({"id":"1"})"), typed("message.deleted", R"({"id":"2"})")} << QString();
    QTest::addRow("an empty line ends the name") << QByteArray("event: message\ndata: {\"id\":\"1\"}\n\ndata: {\"id\":\"2\"}\n")
                                                 << QStringList{created(R"({"id":"1"})")} << QString();
    QTest::addRow("a later event line replaces the name")
        << QByteArray("event: message.read\nevent: ping\ndata: {}\nevent: message.deleted\ndata: {\"id\":\"3\"}\n")
        << QStringList{typed("message.deleted", R"({"id":"3"})")} << QString();
    // Data 2 falls under ping and data 4 comes after an empty line has ended the name, so only 1,
    // 3 and 5 are delivered.
    QTest::addRow("a name given again after another name or an empty line")
        << QByteArray("event: message.read\ndata: {\"id\":\"1\"}\nevent: ping\ndata: {\"id\":\"2\"}\nevent: message.read\ndata: {\"id\":\"3\"}\n\n"
                      "data: {\"id\":\"4\"}\nevent: message.read\ndata: {\"id\":\"5\"}\n")
        << QStringList{typed("message.read", R"({"id":"1"})"), typed("message.read", R"({"id":"3"})"), typed("message.read", R"({"id":"5"})")} << QString();
    // The bare prefix "message." is enough to count, "messages" lacks the dot, and "Message" fails
    // because case matters.
    QTest::addRow("only message and names beginning with message. count")
        << QByteArray("event: messages\ndata: {\"id\":\"1\"}\nevent: message.\ndata: {\"id\":\"2\"}\nevent: Message\ndata: {\"id\":\"3\"}\n")
        << QStringList{typed("message.", R"({"id":"2"})")} << QString();
    QTest::addRow("a capital E is no event line") << QByteArray("Event: message\ndata: {\"id\":\"1\"}\n") << QStringList() << QString();
    QTest::addRow("a capital E leaves the earlier name in force")
        << QByteArray("event: message.read\nEvent: ping\ndata: {\"id\":\"1\"}\n") << QStringList{typed("message.read", R"({"id":"1"})")} << QString();
    // A bare "event" without a colon does not clear the name in force. A space before the colon or
    // before the field name makes it another field, so those two data lines deliver nothing.
    QTest::addRow("comments and other fields are ignored")
        << QByteArray("event: message\n: keep-alive\nid: 7\nretry: 1000\nevent\ndata\ndata : {}\n data: {}\nfoo: bar\ndata: {\"id\":\"1\"}\n")
        << QStringList{created(R"({"id":"1"})")} << QString();
    QTest::addRow("name and data are trimmed, Unicode spaces too")
        << QByteArray("event: \t message.read \xe3\x80\x80\ndata:\xc2\xa0 {\"id\":\"1\"}\t \xe2\x80\x83\n")
        << QStringList{typed("message.read", R"({"id":"1"})")} << QString();
    // Valid JSON of another kind is passed over and reading goes on, unlike text that does not
    // parse, which ends the stream with an error.
    QTest::addRow("JSON other than an object is skipped")
        << QByteArray("event: message\ndata: [1,2]\ndata: 42\ndata: \"text\"\ndata: null\ndata: true\ndata: {\"id\":\"1\"}\n")
        << QStringList{created(R"({"id":"1"})")} << QString();
    // The error stops the replay, so the valid data line after it must not show up among the
    // events.
    QTest::addRow("text that is not JSON fails after the events before it")
        << QByteArray("event: message\ndata: {\"id\":\"1\"}\ndata: not json\ndata: {\"id\":\"2\"}\n") << QStringList{created(R"({"id":"1"})")} << notJson;
    // Trimming leaves empty text, and that is no JSON value, so the line is an error and is not
    // skipped.
    QTest::addRow("an empty data line fails") << QByteArray("event: message\ndata:  \n") << QStringList() << notJson;
    QTest::addRow("two JSON values fail") << QByteArray("event: message\ndata: 1 2\n") << QStringList() << notJson;
    QTest::addRow("text after an object fails") << QByteArray("event: message\ndata: {} x\n") << QStringList() << notJson;
    QTest::addRow("an unclosed object fails") << QByteArray("event: message\ndata: {\"id\":\n") << QStringList() << notJson;
    QTest::addRow("data under another name is not parsed") << QByteArray("event: ping\ndata: not json\n") << QStringList() << QString();
    // When a chunk ends between CR and LF, the LF must not count as an empty line. It would end
    // the name just given, and the data after it would be lost.
    QTest::addRow("CRLF is one break, also split between CR and LF")
        << QByteArray("event: message\r\ndata: {\"id\":\"1\"}\r\n\r\nevent: message.read\r\ndata: {\"id\":\"2\"}\r\n")
        << QStringList{created(R"({"id":"1"})"), typed("message.read", R"({"id":"2"})")} << QString();
    QTest::addRow("a lone CR is a break") << QByteArray("event: message\rdata: {\"id\":\"1\"}\r\rdata: {\"id\":\"2\"}\r")
                                          << QStringList{created(R"({"id":"1"})")} << QString();
    // Here the CR after the LF does form an empty line, which ends the name, so the data line
    // delivers nothing.
    QTest::addRow("LF then CR is two breaks") << QByteArray("event: message\n\rdata: {\"id\":\"1\"}\n") << QStringList() << QString();
    QTest::addRow("CRLF then CR ends the name") << QByteArray("event: message\r\n\rdata: {\"id\":\"1\"}\n") << QStringList() << QString();
    // Only finish() can tell that this line is complete, which makes the row depend on the drain
    // after it.
    QTest::addRow("a last line without a break counts")
        << QByteArray("event: message\ndata: {\"id\":\"1\"}") << QStringList{created(R"({"id":"1"})")} << QString();
    // One-byte chunks cut through each of these sequences of two to four bytes, so the reader has
    // to hold bytes back until a character is whole.
    QTest::addRow("characters split across chunks decode whole")
        << QByteArray("event: message.\xe6\x96\xb0\ndata: {\"t\":\"\xe2\x82\xac \xf0\x9f\x98\x80 \xc3\xbc\"}\n")
        << QStringList{typed("message.\xe6\x96\xb0", "{\"t\":\"\xe2\x82\xac \xf0\x9f\x98\x80 \xc3\xbc\"}")} << QString();
    QTest::addRow("malformed UTF-8 fails after the events before it")
        << QByteArray("event: message\ndata: {\"id\":\"1\"}\ndata: {\"t\":\"\xff\"}\ndata: {\"id\":\"2\"}\n") << QStringList{created(R"({"id":"1"})")}
        << notUtf8;
    // The encoding is checked for ignored lines too, so a comment with bad bytes ends the stream
    // just as a bad data line does.
    QTest::addRow("malformed UTF-8 in an ignored line fails too") << QByteArray(": \xc0\xaf\n") << QStringList() << notUtf8;
    QTest::addRow("an encoded surrogate fails") << QByteArray("event: message\ndata: {\"t\":\"\xed\xa0\x80\"}\n") << QStringList() << notUtf8;
    QTest::addRow("an incomplete sequence before a break fails") << QByteArray("event: message\ndata: {\"t\":\"\xe2\x82\"}\n") << QStringList() << notUtf8;
    // Until the body ends, the missing byte could still arrive, so the fault can be reported only
    // after finish().
    QTest::addRow("an incomplete sequence at the end of the body fails")
        << QByteArray("event: message\ndata: {\"id\":\"1\"}\n: \xf0\x9f\x98") << QStringList{created(R"({"id":"1"})")} << notUtf8;
    // The mark is not stripped, so the first line does not begin with "event:" and no name is set
    // for the data. The literal is split because \xbf followed by the e of "event" would be read
    // as one longer hex escape.
    QTest::addRow("a byte-order mark belongs to the first line") << QByteArray("\xef\xbb\xbf"
                                                                               "event: message\ndata: {\"id\":\"1\"}\n")
                                                                 << QStringList() << QString();

    const qsizetype limit = EventStreamReader::maxLineBytes;
    // The CRLF does not count towards the limit: the line itself is exactly 1048576 bytes, and the
    // two bytes of the break come on top.
    QTest::addRow("a line of exactly 1 MiB is read") << "event: message\n" + dataLineOf(limit) + "\r\n" << QStringList{paddedEvent(limit)} << QString();
    QTest::addRow("a last line of exactly 1 MiB without a break is read")
        << "event: message\n" + dataLineOf(limit) << QStringList{paddedEvent(limit)} << QString();
    QTest::addRow("a line one byte over 1 MiB fails after the events before it") << "event: message\ndata: {\"id\":\"1\"}\n" + dataLineOf(limit + 1)
            + "\ndata: {\"id\":\"2\"}\n" << QStringList{created(R"({"id":"1"})")} << tooLong;
    QTest::addRow("a last line one byte over 1 MiB fails") << "event: message\n" + dataLineOf(limit + 1) << QStringList() << tooLong;
    // Two bytes of ": " and limit - 1 of padding make limit + 1, one byte too many. The limit
    // applies before it matters whether the line would be used.
    QTest::addRow("an ignored line over 1 MiB fails too") << ": " + QByteArray(limit - 1, 'x') + "\n" << QStringList() << tooLong;
}

void TestEventStreamReader::readsTheSameAtEveryChunking()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, events);
    QFETCH(QString, error);

    const auto check = [&](const QList<qsizetype> &cuts, const QString &how) {
        const Outcome outcome = replay(body, cuts);
        // The row holds only a part of the error text. An empty part is contained in any string,
        // so a row expecting no error needs its own test for emptiness.
        const bool errorMatches = error.isEmpty() ? outcome.error.isEmpty() : outcome.error.contains(error);
        if (outcome.events != events || !errorMatches) {
            Outcome expected;
            expected.events = events;
            expected.error = error;
            QFAIL(qPrintable(u"%1: got %2; expected %3"_s.arg(how, shown(outcome), shown(expected))));
        }
    };
    for (const qsizetype size : chunkSizes(body)) {
        check(cutsEvery(size, body.size()), u"chunks of %1 bytes"_s.arg(size));
        // QFAIL inside the lambda returns from the lambda only. Without this check the loop would
        // go on and report the same fault for each remaining size.
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    for (const qsizetype position : splitPositions(body)) {
        check({position}, u"split at byte %1"_s.arg(position));
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

void TestEventStreamReader::keepsTheLastEventIdAtEveryChunking_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("ids"); // the stream id of each event delivered
    QTest::addColumn<QString>("lastId");

    QTest::addRow("no ids") << QByteArray("event: message\ndata: {}\n\n") << QStringList{QString()} << QString();
    QTest::addRow("each event its own") << QByteArray("id: 1\nevent: message\ndata: {}\n\nid: 2\nevent: message.read\ndata: {}\n\n")
                                        << QStringList{u"1"_s, u"2"_s} << u"2"_s;
    // The event is delivered at its data line, before the id is seen, so it has an empty id. The
    // empty line then takes 4 as the last id.
    QTest::addRow("an id after the event's lines still belongs to it") << QByteArray("event: message\ndata: {}\nid: 4\n\n") << QStringList{QString()} << u"4"_s;
    // The part count runs on across the empty line because no new id came, giving "5" and then
    // "5/1".
    QTest::addRow("an id lasts until the next, each event a part of it")
        << QByteArray("id: 5\nevent: message\ndata: {}\n\nevent: message.read\ndata: {}\n\n") << QStringList{u"5"_s, u"5/1"_s} << u"5"_s;
    // A new id starts the count again, so the event under 7 is a first part and shows no suffix.
    QTest::addRow("two data lines under one id are two parts")
        << QByteArray("id: 6\nevent: message.deleted\ndata: {}\ndata: {}\n\nid: 7\nevent: message\ndata: {}\n\n") << QStringList{u"6"_s, u"6/1"_s, u"7"_s}
        << u"7"_s;
    QTest::addRow("an event of another name counts at its empty line") << QByteArray("id: 8\nevent: ping\ndata: {}\n\n") << QStringList() << u"8"_s;
    // The second block has neither a data line nor an empty line, so id 2 stays pending and the
    // end of the body does not take it. A client resuming from the last id would ask from 1 and
    // not miss that event.
    QTest::addRow("an id whose event has not ended is not taken yet")
        << QByteArray("id: 1\nevent: message\ndata: {}\n\nid: 2\nevent: message\n") << QStringList{u"1"_s} << u"1"_s;
    // Compared with the row before, a data line is enough to take the id; the empty line need not
    // arrive.
    QTest::addRow("taken with its event, before the empty line")
        << QByteArray("id: 1\nevent: message\ndata: {}\n\nid: 2\nevent: message\ndata: {}\n") << QStringList{u"1"_s, u"2"_s} << u"2"_s;
    QTest::addRow("an empty id clears it") << QByteArray("id: 3\n\nid:\nevent: message\ndata: {}\n\n") << QStringList{QString()} << QString();
    // The line has two spaces after the colon and one at its end. Removing a single leading space
    // leaves " 7 ", whereas names and data are trimmed fully.
    QTest::addRow("one space is stripped, nothing more") << QByteArray("id:  7 \nevent: message\ndata: {}\n\n") << QStringList{u" 7 "_s} << u" 7 "_s;
    // The length is given because the constructor would otherwise stop at the NUL. It is the sum 7
    // + 8 + 15 + 10 = 40 of the two id lines with their breaks, the event line and the data line,
    // and must be updated when the body changes.
    QTest::addRow("an id holding NUL is ignored") << QByteArray("id: 1\n\nid: 2\0x\nevent: message\ndata: {}\n\n", 40) << QStringList{u"1"_s} << u"1"_s;
    QTest::addRow("CRLF and CR end an id line") << QByteArray("id: 1\r\nevent: message\r\ndata: {}\r\n\r\nid: 2\revent: message\rdata: {}\r\r")
                                                << QStringList{u"1"_s, u"2"_s} << u"2"_s;
}

void TestEventStreamReader::keepsTheLastEventIdAtEveryChunking()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, ids);
    QFETCH(QString, lastId);

    // These bodies are far below the threshold, so each is replayed at all sizes from one byte to
    // its full length; the 40-byte one takes 40 replays.
    for (const qsizetype size : chunkSizes(body)) {
        const Outcome outcome = replay(body, cutsEvery(size, body.size()));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.ids, ids);
        QCOMPARE(outcome.lastId, lastId);
    }
}

void TestEventStreamReader::marksPositionsAndWhereABodyBroke_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("errorId"); // the id in force at a malformed line

    // How a stream of the local service starts and ends its catch-up.
    QTest::addRow("where a stream starts") << QByteArray("id: 12\n: connected\n\n") << QStringList{u"12"_s} << QString();
    // The event under 4 carries its own position and adds no mark. The same id given again in a
    // block without an event does add one, so the marks are 3 and 4.
    QTest::addRow("a replay between two marks") << QByteArray("id: 3\n: connected\n\nid: 4\nevent: message\ndata: {}\n\nid: 4\n\n")
                                                << QStringList{u"3"_s, u"4"_s} << QString();
    // A delivered event already hands its id to the caller, so its empty line does not produce a
    // mark as well.
    QTest::addRow("an event is no mark") << QByteArray("id: 5\nevent: message\ndata: {}\n\n") << QStringList() << QString();
    QTest::addRow("nor an empty line without an id") << QByteArray(": connected\n\n\n") << QStringList() << QString();
    // Nothing is delivered for ping, so without a mark the caller would not learn that the stream
    // has moved on to 8.
    QTest::addRow("an ignored event moves the position") << QByteArray("id: 8\nevent: ping\ndata: {}\n\n") << QStringList{u"8"_s} << QString();
    // The error names 9 although that id was never marked, so the caller can tell which event
    // broke.
    QTest::addRow("a malformed event names its id") << QByteArray("id: 9\nevent: message\ndata: {oops}\n\n") << QStringList() << u"9"_s;
    // Id 2 was taken at its empty line, and the broken block brings no id of its own, so the error
    // reports 2.
    QTest::addRow("malformed text names the id in force") << QByteArray("id: 2\n\nevent: message\ndata: \xff\n\n") << QStringList{u"2"_s} << u"2"_s;
}

void TestEventStreamReader::marksPositionsAndWhereABodyBroke()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, marks);
    QFETCH(QString, errorId);

    for (const qsizetype size : chunkSizes(body)) {
        const Outcome outcome = replay(body, cutsEvery(size, body.size()));
        QCOMPARE(outcome.marks, marks);
        QCOMPARE(outcome.errorId, errorId);
        // Ties the two columns together: a row without an errorId must read without an error, and
        // a row with one must fail. A failing row therefore needs a body that has an id in force.
        QCOMPARE(outcome.error.isEmpty(), errorId.isEmpty());
    }
}

void TestEventStreamReader::deliversEachLineAsSoonAsItEnds()
{
    EventStreamReader reader;
    reader.feed("event: message\ndata: {\"id\":\"1\"}");
    QVERIFY(!reader.next()); // the line may still go on

    // A CR ends the line at once; the reader does not wait to see whether an LF follows.
    reader.feed("\r");
    std::optional<MessageEvent> event = reader.next();
    QVERIFY(event);
    QCOMPARE(render(*event), created(R"({"id":"1"})"));

    // The leading LF belongs to the CR fed before. Taken as an empty line it would end the name,
    // and neither 2 nor 3 would be delivered.
    reader.feed("\ndata: {\"id\":\"2\"}\ndata: {\"id\":\"3\"}\n");
    event = reader.next();
    QVERIFY(event);
    QCOMPARE(render(*event), created(R"({"id":"2"})"));
    // One feed completed two data lines, and next() hands them out singly and in order, so a
    // caller has to keep calling until it gets nothing.
    event = reader.next();
    QVERIFY(event);
    QCOMPARE(render(*event), created(R"({"id":"3"})"));
    QVERIFY(!reader.next());
}

void TestEventStreamReader::failsALineAsSoonAsItOutgrowsTheLimit()
{
    // The body has not ended and no break has come: the reader must not wait
    // for one while the line keeps growing.
    EventStreamReader reader;
    reader.feed(": ");
    // Three quarters and the two bytes of ": " make 786434 bytes, still within the limit. The
    // fourth brings the line to 1048578, two bytes over.
    const QByteArray quarter(EventStreamReader::maxLineBytes / 4, 'x');
    for (int i = 0; i < 3; ++i) {
        reader.feed(quarter);
        QVERIFY(!reader.next());
    }
    reader.feed(quarter);
    // The error is expected from next(); the feed before it stands outside the check and must take
    // the bytes without throwing.
    QVERIFY_THROWS_EXCEPTION(StreamFormatError, reader.next());
}

// Defines a main of its own, so this test is built as a program separate from the endpoint tests.
QTEST_GUILESS_MAIN(TestEventStreamReader)
#include "tst_eventstreamreader.moc"
