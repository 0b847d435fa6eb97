#include "api/eventstreamreader.h"

#include <QChar>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstring>

using namespace Qt::StringLiterals;

namespace
{
constexpr QByteArrayView eventField = "event:";
constexpr QByteArrayView dataField = "data:";
constexpr QByteArrayView idField = "id:";

bool isContinuationByte(char byte)
{
    return (static_cast<uchar>(byte) & 0xC0) == 0x80;
}

// The code point that starts at `at` in text already checked to be UTF-8.
char32_t codePointAt(QByteArrayView text, qsizetype at, qsizetype *length)
{
    const auto lead = static_cast<uchar>(text[at]);
    qsizetype count = 1;
    char32_t point = lead;
    if (lead >= 0xF0) {
        count = 4;
        point = lead & 0x07;
    } else if (lead >= 0xE0) {
        count = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xC0) {
        count = 2;
        point = lead & 0x1F;
    }
    for (qsizetype i = 1; i < count; ++i) {
        point = (point << 6) | (static_cast<uchar>(text[at + i]) & 0x3F);
    }
    *length = count;
    return point;
}

// Strips white space from both ends the way QString::trimmed() does, on UTF-8
// bytes, so the JSON text can go to the parser without a round trip through QString.
QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        qsizetype length = 0;
        if (!QChar::isSpace(codePointAt(text, begin, &length))) {
            break;
        }
        begin += length;
    }
    while (end > begin) {
        qsizetype start = end - 1;
        while (start > begin && isContinuationByte(text[start])) {
            --start;
        }
        qsizetype length = 0;
        if (!QChar::isSpace(codePointAt(text, start, &length))) {
            break;
        }
        end = start;
    }
    return text.sliced(begin, end - begin);
}

QJsonDocument parseJson(QByteArrayView text, QJsonParseError *error)
{
    return QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), error);
}

[[noreturn]] void failWithJson(const QJsonParseError &error)
{
    throw StreamFormatError(u"A data line of the event stream is not JSON: %1"_s.arg(error.errorString()));
}
}

void EventStreamReader::feed(QByteArrayView chunk)
{
    if (m_lineStart > 0) {
        m_buffer.remove(0, m_lineStart);
        m_scanned -= m_lineStart;
        m_lineStart = 0;
    }
    m_buffer.append(chunk);
}

void EventStreamReader::finish()
{
    m_finished = true;
}

std::optional<MessageEvent> EventStreamReader::next()
{
    try {
        while (const std::optional<QByteArrayView> line = takeLine()) {
            if (std::optional<MessageEvent> event = readLine(*line)) {
                return event;
            }
        }
    } catch (StreamFormatError &error) {
        error.streamId = m_idBuffer;
        throw;
    }
    return std::nullopt;
}

std::optional<QByteArrayView> EventStreamReader::takeLine()
{
    const char *bytes = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    if (m_skipLineFeed && m_lineStart < size) {
        m_skipLineFeed = false;
        if (bytes[m_lineStart] == '\n') {
            ++m_lineStart;
            m_scanned = m_lineStart;
        }
    }

    // Most lines end in LF and hold no CR, so look for each with memchr
    // instead of testing every byte for both.
    const qsizetype from = m_scanned;
    const auto *lineFeed = static_cast<const char *>(std::memchr(bytes + from, '\n', size - from));
    const qsizetype lineFeedAt = lineFeed ? lineFeed - bytes : size;
    const auto *carriageReturn = static_cast<const char *>(std::memchr(bytes + from, '\r', lineFeedAt - from));
    const qsizetype breakAt = carriageReturn ? carriageReturn - bytes : lineFeedAt;

    if (breakAt - m_lineStart > maxLineBytes) {
        throw StreamFormatError(u"A line of the event stream is longer than %1 bytes"_s.arg(maxLineBytes));
    }
    const qsizetype lineStart = m_lineStart;
    if (breakAt < size) {
        m_skipLineFeed = carriageReturn != nullptr;
        m_lineStart = breakAt + 1;
        m_scanned = m_lineStart;
        return QByteArrayView(bytes + lineStart, breakAt - lineStart);
    }
    m_scanned = size;
    if (m_finished && lineStart < size) {
        m_lineStart = size;
        return QByteArrayView(bytes + lineStart, size - lineStart);
    }
    return std::nullopt;
}

std::optional<MessageEvent> EventStreamReader::readLine(QByteArrayView line)
{
    if (!line.isValidUtf8()) {
        throw StreamFormatError(u"The event stream is not valid UTF-8"_s);
    }
    if (line.isEmpty()) {
        m_deliveredType = QString();
        m_lastEventId = m_idBuffer;
        const bool mark = m_blockHasId && !m_blockDelivered;
        m_blockHasId = false;
        m_blockDelivered = false;
        if (mark) {
            return MessageEvent{QString(), Message(), m_lastEventId};
        }
        return std::nullopt;
    }
    if (line.startsWith(':')) {
        m_heardComment = true;
        return std::nullopt;
    }
    if (line.startsWith(eventField)) {
        m_deliveredType = deliveredTypeFor(line.sliced(eventField.size()));
        return std::nullopt;
    }
    if (line.startsWith(dataField) && !m_deliveredType.isNull()) {
        std::optional<MessageEvent> event = readData(line.sliced(dataField.size()));
        if (event) {
            // Taken on at once: whoever got this event has seen it, even if
            // the connection breaks before the event's empty line.
            m_lastEventId = m_idBuffer;
            event->streamId = m_lastEventId;
            event->part = m_eventsSinceId++;
            m_blockDelivered = true;
        }
        return event;
    }
    if (line.startsWith(idField)) {
        QByteArrayView value = line.sliced(idField.size());
        if (value.startsWith(' ')) {
            value = value.sliced(1);
        }
        // An id with a NUL in it is ignored, as browsers do.
        if (!value.contains('\0')) {
            m_idBuffer = QString::fromUtf8(value);
            m_blockHasId = true;
            m_eventsSinceId = 0;
        }
    }
    return std::nullopt;
}

QString EventStreamReader::deliveredTypeFor(QByteArrayView name)
{
    // The service names nearly every event alike, so the last name is kept
    // and its type reused rather than decoded and compared again.
    if (name != QByteArrayView(m_lastName)) {
        m_lastName = name.toByteArray();
        const QString trimmedName = QString::fromUtf8(name).trimmed();
        if (trimmedName == "message"_L1) {
            m_lastNameType = u"message.created"_s;
        } else if (trimmedName.startsWith("message."_L1)) {
            m_lastNameType = trimmedName;
        } else {
            m_lastNameType = QString();
        }
    }
    return m_lastNameType;
}

std::optional<MessageEvent> EventStreamReader::readData(QByteArrayView rest) const
{
    const QByteArrayView json = trimmed(rest);
    QJsonParseError error;
    if (json.startsWith('{') || json.startsWith('[')) {
        const QJsonDocument document = parseJson(json, &error);
        if (error.error != QJsonParseError::NoError) {
            failWithJson(error);
        }
        if (document.isObject()) {
            return MessageEvent{m_deliveredType, Message(document.object()), QString()};
        }
        return std::nullopt;
    }
    // The parser only takes objects and arrays at the top; a lone number, text,
    // true, false or null is JSON all the same and only skipped. "[" + json + "]"
    // is an array of exactly one element exactly when json is one JSON value.
    const QByteArray wrapped = '[' + json.toByteArray() + ']';
    const QJsonDocument document = parseJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError) {
        failWithJson(error);
    }
    if (document.array().size() != 1) {
        throw StreamFormatError(u"A data line of the event stream is not JSON: it holds no single value"_s);
    }
    return std::nullopt;
}
