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

class AppServices;
class OwnedCoroutine;
namespace QCoro
{
template<typename T>
class AsyncGenerator;
}

// The message center's realtime stream: it opens the stream, has the
// screen reload once the service took it, and passes each event on exactly
// once. It reopens the stream after a failure, a wake or a returning network,
// and says whether new messages arrive as they come. It knows nothing of
// the list: what an event changes is the inbox's business.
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
    // Whether an arrival raises its own desktop notification.
    enum class Announce { No, Yes };

    static constexpr std::chrono::seconds reconnectDelay{5};
    // A catch-up with more new messages than this raises one notification for all.
    static constexpr int catchUpSummaryAbove = 3;
    // How long a connection waits for the service to take the new stream
    // before it reloads all the same.
    static constexpr std::chrono::seconds streamOpenLimit{5};

    // `reload` loads the first page afresh; it runs once per connection.
    explicit LiveStream(std::function<QCoro::Task<>()> reload, QObject *parent = nullptr);
    ~LiveStream() override;

    // Opens the first connection; from then on the stream keeps itself open
    // while the person is signed in.
    void start(AppServices *services);
    [[nodiscard]] bool isReconnectPending() const { return m_reconnectTimer.isActive(); }
    // How long until the pending reconnect; negative when none is pending.
    [[nodiscard]] std::chrono::milliseconds reconnectRemaining() const { return std::chrono::milliseconds(m_reconnectTimer.remainingTime()); }

    [[nodiscard]] Status status() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString detail() const;

Q_SIGNALS:
    void arrived(const MessageEvent &event, LiveStream::Announce announce);
    // A catch-up brought `count` new messages, each passed on without its own notification.
    void caughtUp(int count);
    void statusChanged();
    // The newest stream was taken by the service, or failed.
    void attemptSettled();

private:
    QCoro::Task<> connectAndLoad();
    void reconnectNow();
    void openStream(int generation);
    OwnedCoroutine listen(QCoro::AsyncGenerator<MessageEvent> events, int generation);
    void releaseHeld();
    void scheduleReconnect();
    void setLive(bool live);
    void settle(int generation);
    [[nodiscard]] bool isSignedIn() const;

    std::function<QCoro::Task<>()> m_reload;
    QPointer<AppServices> m_services;
    QTimer m_reconnectTimer;
    // Numbers each connection; only the newest one counts.
    int m_generation = 0;
    int m_settledGeneration = 0; // the newest connection whose stream opened or failed
    // The stream's listener; dropping it closes the stream.
    std::unique_ptr<OwnedCoroutine> m_listener;
    // The stream before a reconnect, read until the reload has landed.
    std::unique_ptr<OwnedCoroutine> m_retiringListener;
    ArrivalGate m_arrivals;
    bool m_live = false;
    QDateTime m_downSince; // invalid until a stream was live and broke
    QTimer m_downTicker; // the status's "for N minutes" moves on
};
