#pragma once

#include "message_center/arrivalgate.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>

class ApiClient;
class NetworkReachability;
class NotificationService;
class Session;
class StreamResumePoint;
class SystemResume;
class OwnedCoroutine;
namespace QCoro
{
template<typename T>
class AsyncGenerator;
}

// The message center's realtime stream: it opens the stream and has the
// screen load the first page at the same time, then passes each event on
// once, with the new messages to announce; the gate decides which. It
// reopens the stream after a failure, a wake, a returning network or a first
// page that did not come, and says whether new messages arrive as they come.
// It knows nothing of the list: what an event changes is the inbox's
// business. Where the service numbers its events, the last one handled is
// kept across runs, so the next start announces what came meanwhile.
class LiveStream : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the message center's state")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString title READ title NOTIFY statusChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY statusChanged)

public:
    // Live: the stream is open and notifications show. Reconnecting: the
    // stream is not open (yet, or again). NotificationsUnavailable: the
    // stream is open and the list follows it, but the desktop shows nothing.
    enum class Status { Live, Reconnecting, NotificationsUnavailable };
    Q_ENUM(Status)
    static constexpr std::chrono::seconds reconnectDelay{5};

    // What the stream works with; any of them may be missing in a test that
    // leaves it out, and the stream then does without it.
    struct Services {
        ApiClient *api = nullptr;
        Session *session = nullptr;
        NotificationService *notifications = nullptr;
        // Where the stream resumes at the next start.
        StreamResumePoint *resumePoint = nullptr;
        // A wake from suspend or a returning network reconnects at once.
        SystemResume *systemResume = nullptr;
        NetworkReachability *networkReachability = nullptr;
    };

    // `reload` loads the first page afresh, true when an answer came; it runs
    // once per connection.
    LiveStream(const Services &services, std::function<QCoro::Task<bool>()> reload, QObject *parent = nullptr);
    ~LiveStream() override;

    // Opens the first connection; from then on the stream keeps itself open
    // while the person is signed in.
    void start();
    [[nodiscard]] bool isReconnectPending() const { return m_reconnectTimer.isActive() || m_reconnectSoon.isActive(); }
    // How long until the pending reconnect; negative when none is pending.
    [[nodiscard]] std::chrono::milliseconds reconnectRemaining() const { return std::chrono::milliseconds(m_reconnectTimer.remainingTime()); }

    [[nodiscard]] Status status() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString detail() const;

Q_SIGNALS:
    // An event for the list.
    void arrived(const MessageEvent &event);
    // A new message to announce on its own.
    void announced(const Message &message);
    // A catch-up brought these new messages, announced together. `key`
    // tells this summary from every other one.
    void caughtUp(const QList<Message> &messages, const QString &key);
    // The newest stream starts at this position of the account's events.
    void streamStarted(StreamPosition start);
    void statusChanged();

private:
    QCoro::Task<> connectAndLoad();
    void reconnectNow();
    void openStream(int generation);
    OwnedCoroutine listen(QCoro::AsyncGenerator<MessageEvent> events, int generation);
    void pass(const ArrivalGate::Admission &admission, const MessageEvent *event);
    void breakOff(int generation);
    void scheduleReconnect();
    void setLive(bool live);
    void keepResumePoint();
    [[nodiscard]] bool isSignedIn() const;

    std::function<QCoro::Task<bool>()> m_reload;
    QPointer<ApiClient> m_api;
    QPointer<Session> m_session;
    QPointer<NotificationService> m_notifications;
    QPointer<StreamResumePoint> m_resumePoint;
    ArrivalGate m_arrivals;
    QTimer m_reconnectTimer;
    QTimer m_reconnectSoon;
    // Numbers each connection; only the newest one counts.
    int m_generation = 0;
    int m_summaries = 0;
    // The stream's listener; dropping it closes the stream.
    std::unique_ptr<OwnedCoroutine> m_listener;
    // The stream before a reconnect, read until the reload has landed.
    std::unique_ptr<OwnedCoroutine> m_retiringListener;
    bool m_live = false;
    QDateTime m_downSince; // invalid until a stream was live and broke
    QTimer m_downTicker; // the status's "for N minutes" moves on
};
