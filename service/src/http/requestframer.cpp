/*
 * Walks the bytes of a connection through three phases: Between skips blank lines, Head gathers
 * bytes up to the empty line, Body counts down the announced length. All progress lives in the
 * members, so feed() can take a request in pieces of any size. finishHead() queues its result for
 * takeHead() and picks the next phase. Once m_lost is set nothing resets it, and later bytes are
 * ignored.
 */
#include "http/requestframer.h"

#include <algorithm>

namespace
{

// Far above any head the size guard lets through; past it there is nothing
// left worth following.
constexpr qsizetype maxHeadBytes = 256 * 1024;

// Compares whole items, so "Upgrade, Close" holds close but "closed" does not.
bool hasToken(const QByteArray &list, QByteArrayView token)
{
    const QList<QByteArray> items = list.split(',');
    return std::any_of(items.cbegin(), items.cend(), [&](const QByteArray &item) { return item.trimmed().compare(token, Qt::CaseInsensitive) == 0; });
}

} // namespace

void RequestFramer::feed(QByteArrayView bytes)
{
    qsizetype at = 0;
    while (at < bytes.size() && !m_lost) {
        switch (m_phase) {
        case Phase::Between: {
            // Empty lines before a request line are tolerated, as Qt's
            // parser does.
            const char c = bytes.at(at);
            if (c == '\r' || c == '\n') {
                ++at;
                break;
            }
            // The byte is not consumed here; the Head phase reads it again as the first of the
            // request line.
            m_head.clear();
            m_phase = Phase::Head;
            break;
        }
        case Phase::Head: {
            const char c = bytes.at(at++);
            m_head.append(c);
            if (c == '\n' && (m_head.endsWith("\n\r\n") || m_head.endsWith("\n\n")))
                finishHead();
            else if (m_head.size() > maxHeadBytes)
                m_lost = true;
            break;
        }
        case Phase::Body: {
            // With 10 bytes due and 4 in this piece, 4 are taken and 6 stay due; with 30 in the
            // piece, 10 are taken and the rest belongs to the next request.
            const qint64 taken = std::min<qint64>(m_bodyLeft, bytes.size() - at);
            m_bodyLeft -= taken;
            at += taken;
            if (m_bodyLeft == 0)
                m_phase = Phase::Between;
            break;
        }
        }
    }
}

RequestHead RequestFramer::takeHead()
{
    return m_heads.isEmpty() ? RequestHead{} : m_heads.takeFirst();
}

void RequestFramer::finishHead()
{
    const QList<QByteArray> lines = m_head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const bool http10 = requestLine.size() == 3 && requestLine.at(2) == "HTTP/1.0";

    RequestHead head;
    head.keepAlive = !http10;
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "connection") {
            // If both tokens are listed, close wins.
            if (hasToken(value, "close"))
                head.keepAlive = false;
            else if (http10 && hasToken(value, "keep-alive"))
                head.keepAlive = true;
        } else if (name == "content-length") {
            bool ok = false;
            length = value.toLongLong(&ok);
            if (!ok || length < 0)
                m_lost = true;
        } else if (name == "transfer-encoding") {
            m_lost = true;
        }
    }
    m_head.clear();
    // The head is queued and counted even if it has just set m_lost.
    m_heads.append(head);
    ++m_headsSeen;
    m_bodyLeft = length;
    m_phase = length > 0 ? Phase::Body : Phase::Between;
}
