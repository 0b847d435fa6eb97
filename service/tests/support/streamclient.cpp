/*
 * Keeps one event-stream request open and sorts what arrives into raw lines, parsed events and
 * bare positions. Network signals call read(), which cuts the buffered bytes into lines and hands
 * them to handleLine(). The waiting methods spin the event loop with QTest::qWait so that those
 * signals can run, then look at the collected state. A test therefore has to wait, or run the
 * event loop some other way, before new data shows up.
 */
#include "streamclient.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

StreamClient::StreamClient(QNetworkAccessManager &network, const QUrl &url, const QString &bearer, const QByteArray &lastEventId)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-cache");
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    // Null decides here, not empty: the default argument is null and sends no header, while an
    // empty but non-null array passes this check.
    if (!lastEventId.isNull())
        request.setRawHeader("Last-Event-ID", lastEventId);
    m_reply = network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &StreamClient::read);
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        // Bytes may still be unread when the reply ends. They are parsed before the flag is set,
        // so next() can still return the last events of a closed stream.
        read();
        m_finished = true;
    });
}

StreamClient::~StreamClient()
{
    // The reply is null here if its network manager was destroyed first. Aborting a running reply
    // emits finished(), so the lambda above runs again while the members still exist.
    if (m_reply) {
        m_reply->abort();
        m_reply->deleteLater();
    }
}

int StreamClient::status() const
{
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

QByteArray StreamClient::header(const QByteArray &name) const
{
    return m_reply ? m_reply->rawHeader(name) : QByteArray();
}

bool StreamClient::waitUntilOpen(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (status() == 0 && !m_finished && !deadline.hasExpired())
        QTest::qWait(10);
    return status() == 200 && !m_finished;
}

std::optional<StreamClient::Event> StreamClient::next(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (pendingEvents() == 0 && !deadline.hasExpired() && !m_finished)
        QTest::qWait(10);
    if (pendingEvents() == 0)
        return std::nullopt;
    // Taken events stay in the list and only the index moves on, which is why pendingEvents() is a
    // difference.
    return m_events.at(m_taken++);
}

bool StreamClient::waitForComment(const QString &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_lines.contains(text))
            return true;
        QTest::qWait(10);
    }
    // One last look, for a line that arrived during the final qWait().
    return m_lines.contains(text);
}

bool StreamClient::waitUntilFinished(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_finished && !deadline.hasExpired())
        QTest::qWait(10);
    return m_finished;
}

void StreamClient::read()
{
    if (!m_reply)
        return;
    m_buffer += m_reply->readAll();
    qsizetype newline;
    // A network read can end in the middle of a line. The rest stays in m_buffer until its newline
    // comes, so a multi-byte character cut in two is decoded whole.
    while ((newline = m_buffer.indexOf('\n')) >= 0) {
        QByteArray line = m_buffer.left(newline);
        m_buffer.remove(0, newline + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromUtf8(line);
        m_lines.append(text);
        handleLine(text);
    }
}

void StreamClient::handleLine(const QString &line)
{
    if (line.startsWith(u"id:"_s)) {
        m_eventId = line.mid(3).trimmed();
    } else if (line.startsWith(u"event:"_s)) {
        m_eventName = line.mid(6).trimmed();
    } else if (line.startsWith(u"data:"_s) && m_eventName.startsWith(u"message"_s)) {
        const QJsonDocument document = QJsonDocument::fromJson(line.mid(5).trimmed().toUtf8());
        if (document.isObject()) {
            m_events.append({m_eventId, m_eventName, document.object()});
            m_blockDelivered = true;
        }
    } else if (line.isEmpty()) {
        // "id: 7" followed directly by an empty line puts "7" in m_positions. With a JSON object
        // delivered in between, the 7 belongs to that event and is not listed.
        if (!m_eventId.isEmpty() && !m_blockDelivered)
            m_positions.append(m_eventId);
        m_blockDelivered = false;
        m_eventId.clear();
        m_eventName.clear();
    }
}
