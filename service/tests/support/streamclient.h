#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QUrl;

// A client of the service's event stream, for its tests: holds one stream
// open and reads it the way the desktop client does:
// an "event:" line names the event, each following "data:" line is one JSON
// object, an empty line clears the name. The "id:" line of the event's block
// comes with it. It also keeps the raw lines so the tests can check the exact
// format.
class StreamClient : public QObject
{
    Q_OBJECT

public:
    struct Event {
        QString id; // empty when its block had no "id:" line
        QString type;
        QJsonObject data;
    };

    // A `lastEventId` goes out as the Last-Event-ID header, as a reconnecting
    // client sends it.
    StreamClient(QNetworkAccessManager &network, const QUrl &url, const QString &bearer, const QByteArray &lastEventId = {});
    ~StreamClient() override;

    // Waits until the response head has arrived; false on failure.
    bool waitUntilOpen(int timeoutMs = 5000);
    // Waits for the next event not yet taken; nothing on timeout.
    std::optional<Event> next(int timeoutMs = 5000);
    // Waits until the exact line `text` has arrived.
    bool waitForComment(const QString &text, int timeoutMs = 5000);
    bool waitUntilFinished(int timeoutMs = 5000);

    [[nodiscard]] int status() const;
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] const QStringList &lines() const { return m_lines; }
    [[nodiscard]] qsizetype pendingEvents() const { return m_events.size() - m_taken; }
    [[nodiscard]] bool finished() const { return m_finished; }
    // The ids of "id:" fields that ended without an event, as they came.
    [[nodiscard]] const QStringList &positions() const { return m_positions; }

private:
    void read();
    void handleLine(const QString &line);

    QPointer<QNetworkReply> m_reply;
    QByteArray m_buffer;
    QStringList m_lines;
    QString m_eventId;
    QString m_eventName;
    QList<Event> m_events;
    QStringList m_positions;
    bool m_blockDelivered = false;
    qsizetype m_taken = 0;
    bool m_finished = false;
};
