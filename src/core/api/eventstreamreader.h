#pragma once

#include "api/messageevent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <stdexcept>

// The body of the event stream broke its format: malformed UTF-8, a relevant
// data line that is not JSON, or a line longer than the reader accepts.
class StreamFormatError : public std::runtime_error
{
public:
    explicit StreamFormatError(const QString &what)
        : std::runtime_error(what.toStdString())
    {
    }

    // The stream id in force at the malformed line, so that a client can
    // resume past it instead of being sent it again; empty when none was.
    QString streamId;
};

// Turns the bytes of one event-stream response into MessageEvents, without any
// network. Bytes are handed over with feed() as they arrive and events are
// pulled one at a time with next(), so a line is only read once the previous
// event has been taken, and every event before a format error is delivered
// before the error, however the body was cut into chunks.
//
// Lines end at LF, CRLF or CR; a CR at the end of one chunk and an LF at the
// start of the next are one break. The body is strict UTF-8 (a byte-order mark
// is an ordinary character, not skipped). When the body ends, a last line
// without a break still counts as a line, so an incomplete UTF-8 sequence at
// the very end is malformed. A line may hold at most maxLineBytes bytes; a
// longer one fails as soon as it has grown past that, break or not.
//
// After next() has thrown, the reader is spent and is not used again.
class EventStreamReader
{
public:
    static constexpr qsizetype maxLineBytes = 1024 * 1024;

    // Appends the next bytes of the body.
    void feed(QByteArrayView chunk);
    // Marks the end of the body: the rest, if any, is the last line.
    void finish();
    // The next event the body holds so far, or nothing until more bytes come
    // (or, after finish(), ever). Throws StreamFormatError. An "id:" field
    // whose block ends without an event comes as a position mark
    // (MessageEvent::Kind::Position): the service saying where the stream
    // stands.
    [[nodiscard]] std::optional<MessageEvent> next();
    // Whether a comment line (":...", the service's keep-alive) was among the
    // lines next() has read.
    [[nodiscard]] bool heardComment() const { return m_heardComment; }
    // The id of the last event read, as a reconnecting client sends it back
    // in Last-Event-ID: the last "id:" field before the last event delivered
    // or ended by an empty line. Empty while the service has named none.
    [[nodiscard]] QString lastEventId() const { return m_lastEventId; }

private:
    std::optional<QByteArrayView> takeLine();
    std::optional<MessageEvent> readLine(QByteArrayView line);
    std::optional<MessageEvent> readData(QByteArrayView rest) const;
    // The type that data lines deliver under the event name `name` (untrimmed).
    QString deliveredTypeFor(QByteArrayView name);

    QByteArray m_buffer;
    qsizetype m_lineStart = 0; // first byte of the line not yet taken
    qsizetype m_scanned = 0; // bytes from m_lineStart up to here hold no break
    bool m_skipLineFeed = false; // the last break was a CR: an LF right after it belongs to it
    bool m_finished = false;
    bool m_heardComment = false;
    QString m_idBuffer; // the last "id:" field read, taken on at the event's end
    bool m_blockHasId = false; // the block read since the last empty line holds an "id:" field
    bool m_blockDelivered = false; // an event came of the block read since the last empty line
    int m_eventsSinceId = 0; // events delivered under the current id, which number their parts
    QString m_lastEventId;
    // The type that data lines under the current event name deliver; null when
    // the name is not a message event, so data lines are ignored.
    QString m_deliveredType;
    QByteArray m_lastName; // the last event line's name as sent
    QString m_lastNameType;
};
