#include "api/apiclient.h"
#include "api/apiexception.h"
#include "api/clientgone.h"
#include "api/eventstreamreader.h"
#include "async/detachedtask.h"
#include "async/pendingoutcome.h"
#include "async/signalwakeup.h"
#include "logging/failuredescription.h"
#include "logging/logcategories.h"
#include "session/session.h"

#include <QNetworkReply>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
const QString streamPath = u"/api/v1/messages/stream"_s;
const QString brokenMessage = u"实时连接已断开，请检查网络"_s;

[[nodiscard]] bool hasStatus(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// One connection attempt with an HTTP client of its own. The connection is
// closed when the attempt is closed or dropped, which also happens when the
// listener destroys the stream while it waits.
//
// A connection can die without a word (a suspended machine, a changed network,
// a router that forgets it). A service that sends keep-alive comments keeps
// every healthy stream busy, so once one has come on this connection, an
// attempt that hears nothing at all for `silenceLimit` counts as broken. A
// service that sends none is never cut off for being quiet.
class StreamAttempt
{
public:
    StreamAttempt(const QUrl &url, const std::optional<QString> &accessToken, const QString &lastEventId, std::chrono::milliseconds silenceLimit,
                  std::chrono::milliseconds headLimit)
        : m_network(std::make_unique<QNetworkAccessManager>())
    {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "text/event-stream");
        request.setRawHeader("Cache-Control", "no-cache");
        if (accessToken) {
            request.setRawHeader("Authorization", "Bearer " + accessToken->toUtf8());
        }
        if (!lastEventId.isEmpty()) {
            request.setRawHeader("Last-Event-ID", lastEventId.toUtf8());
        }
        request.setTransferTimeout(0);
        m_reply.reset(m_network->get(request));

        m_silence.setSingleShot(true);
        m_silence.setInterval(silenceLimit);
        const auto heard = [this] {
            if (m_watching) {
                m_silence.start();
            }
        };
        QObject::connect(m_reply.get(), &QNetworkReply::readyRead, &m_silence, heard);
        m_headLimit.setSingleShot(true);
        m_headLimit.start(headLimit);
    }

    StreamAttempt(const StreamAttempt &) = delete;
    StreamAttempt &operator=(const StreamAttempt &) = delete;
    ~StreamAttempt() { close(); }

    [[nodiscard]] QNetworkReply *reply() const { return m_reply.get(); }

    // The service has shown that it sends keep-alives: from now on silence counts.
    void watchForSilence()
    {
        if (!std::exchange(m_watching, true)) {
            m_silence.start();
        }
    }

    // Nothing came from the service for the whole silence limit.
    [[nodiscard]] bool wentSilent() const { return m_watching && !m_silence.isActive() && !m_reply->isFinished(); }
    // The service took the connection but has not answered within the limit.
    [[nodiscard]] bool headOverdue() const { return !m_headLimit.isActive() && !m_reply->isFinished() && !hasStatus(m_reply.get()); }

    // Any news from the reply, or the silence limit passing, ends the wait; the
    // caller checks what it was.
    void wakeOnProgress(SignalWakeup &wakeup) const
    {
        wakeup.on(m_reply.get(), &QNetworkReply::metaDataChanged);
        wakeup.on(m_reply.get(), &QNetworkReply::readyRead);
        wakeup.on(m_reply.get(), &QNetworkReply::finished);
        wakeup.on(&m_silence, &QTimer::timeout);
        wakeup.on(&m_headLimit, &QTimer::timeout);
    }

    void close()
    {
        m_silence.stop();
        if (m_reply) {
            m_reply->abort();
        }
        m_reply.reset();
        m_network.reset();
    }

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<QNetworkReply> m_reply;
    QTimer m_silence;
    QTimer m_headLimit;
    bool m_watching = false;
};

// The exchange itself failed (socket, proxy or HTTP protocol), as opposed to the
// errors Qt derives from a 4xx or 5xx status.
[[nodiscard]] bool exchangeBroke(QNetworkReply::NetworkError error)
{
    const bool fromStatus = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return error != QNetworkReply::NoError && !fromStatus;
}

// One wait of the stream: for news of its attempt, or for what on() names.
// It also ends when the client is destroyed, and resuming then throws
// ClientGone; an attempt whose silence limit has run out throws before it
// waits. Awaited by name, in the stream's own frame, so that it goes with
// the stream when the listener drops it.
class StreamWait
{
public:
    explicit StreamWait(QPointer<ApiClient> client)
        : m_client(std::move(client))
    {
        m_wakeup.on(m_client.get(), &QObject::destroyed);
    }

    StreamWait(QPointer<ApiClient> client, const StreamAttempt &attempt)
        : StreamWait(std::move(client))
    {
        if (attempt.wentSilent()) {
            qCDebug(lcApi) << "The message stream heard nothing for three heartbeat periods";
            throw ApiException(brokenMessage);
        }
        if (attempt.headOverdue()) {
            qCDebug(lcApi) << "The service took the message stream but did not answer in time";
            throw ApiException(brokenMessage);
        }
        attempt.wakeOnProgress(m_wakeup);
    }

    template<typename Sender, typename Signal>
    void on(const Sender *sender, Signal signal)
    {
        m_wakeup.on(sender, signal);
    }

    [[nodiscard]] bool await_ready() const noexcept { return !m_client; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_wakeup.await_suspend(waiter); }
    void await_resume() const
    {
        if (!m_client) {
            throw ClientGone();
        }
    }

private:
    QPointer<ApiClient> m_client;
    SignalWakeup m_wakeup;
};

// Runs the shared refresh apart from the stream and reports its outcome to
// `report`, which the stream owns: the stream may be destroyed meanwhile, and a
// task must not resume a waiter whose frame is gone.
QCoro::Task<> reportRefresh(QPointer<ApiClient> client, QPointer<PendingOutcome> report)
{
    bool refreshed = false;
    std::exception_ptr error;
    try {
        refreshed = co_await client->refresh();
    } catch (...) {
        error = std::current_exception();
    }
    if (report) {
        report->settle(refreshed, error);
    }
}

QCoro::AsyncGenerator<MessageEvent> streamEvents(QPointer<ApiClient> client, QString lastEventId, std::function<void()> opened)
{
    try {
        if (!client) {
            throw ClientGone();
        }
        Session *session = client->session();
        bool refreshed = false;
        while (session->isSignedIn()) {
            StreamAttempt attempt(QUrl(client->baseUrl().toString() + streamPath), session->accessToken(), lastEventId, 3 * client->heartbeatPeriod(),
                                  client->answerLimit());
            QNetworkReply *reply = attempt.reply();
            while (!reply->isFinished() && !hasStatus(reply)) {
                StreamWait progress(client, attempt);
                co_await progress;
            }
            if (!hasStatus(reply)) {
                throw ApiException(brokenMessage);
            }
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

            if (status == 401 && !refreshed) {
                attempt.close();
                qCDebug(lcApi) << "The service refused the access token for the message stream: refreshing, then reconnecting once";
                PendingOutcome outcome;
                startDetached(reportRefresh(client, &outcome));
                while (!outcome.isSettled()) {
                    StreamWait settled(client);
                    settled.on(&outcome, &PendingOutcome::settled);
                    co_await settled;
                }
                if (!outcome.value()) {
                    throw ApiException(u"登录状态已失效"_s);
                }
                refreshed = true;
                continue;
            }

            if (status < 200 || status > 299) {
                while (!reply->isFinished()) {
                    StreamWait progress(client, attempt);
                    co_await progress;
                }
                if (exchangeBroke(reply->error())) {
                    throw ApiException(brokenMessage);
                }
                throw ApiException(u"实时连接失败 ("_s + QString::number(status) + u") "_s + QString::fromUtf8(reply->readAll()));
            }

            if (opened) {
                opened();
            }
            EventStreamReader reader;
            for (;;) {
                // Whether the body had ended is taken before reading, so that
                // the bytes read are all there is when it had.
                const bool ended = reply->isFinished();
                reader.feed(reply->readAll());
                // A body that broke off is not read to its end: its last line may be cut.
                if (ended && reply->error() == QNetworkReply::NoError) {
                    reader.finish();
                }
                while (std::optional<MessageEvent> event = reader.next()) {
                    co_yield std::move(*event);
                    if (!client) {
                        throw ClientGone();
                    }
                }
                if (ended) {
                    break;
                }
                if (reader.heardComment()) {
                    attempt.watchForSilence();
                }
                // While the listener held the last event, more bytes or the
                // end may have come: they announced themselves then, and a
                // wait now would wait for news that already came.
                if (reply->isFinished() || reply->bytesAvailable() > 0) {
                    continue;
                }
                // The silence is checked before waiting, not after: it may
                // have run out while the listener held the last event.
                StreamWait progress(client, attempt);
                co_await progress;
            }
            if (reply->error() != QNetworkReply::NoError) {
                throw ApiException(brokenMessage);
            }
            if (session->isSignedIn()) {
                throw ApiException(u"实时连接已断开"_s);
            }
        }
    } catch (...) {
        qCWarning(lcApi).noquote() << "The message stream ended with" << describeFailure(std::current_exception());
        throw;
    }
}
}

QCoro::AsyncGenerator<MessageEvent> ApiClient::messageEvents(QString lastEventId, std::function<void()> opened)
{
    // The stream's frame holds a guarded pointer from the start: it runs first
    // when listened to, and the client may be gone by then.
    return streamEvents(QPointer<ApiClient>(this), std::move(lastEventId), std::move(opened));
}
