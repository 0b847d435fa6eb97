#pragma once

#include "api/applicationdescription.h"
#include "api/messageevent.h"
#include "api/messagepage.h"
#include "api/messagequery.h"
#include "api/profile.h"
#include "api/quickaccountresult.h"
#include "api/servicecall.h"
#include "wire/jsonmembers.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class AuthorizationRequest;
class PendingOutcome;
class Session;

// The one client of the notification service. Every call goes through
// request(), which adds the headers, turns failures into ApiException and
// repairs an expired access token with one shared refresh and a single retry.
class ApiClient : public QObject
{
    Q_OBJECT

public:
    // `baseUrl` is the service origin without a trailing slash; paths are appended to it.
    ApiClient(Session *session, QUrl baseUrl, QObject *parent = nullptr);

    [[nodiscard]] Session *session() const { return m_session; }
    [[nodiscard]] QUrl baseUrl() const { return m_baseUrl; }

    // How often the service sends a heartbeat on the message stream. A stream
    // that stays silent for three periods is taken as broken.
    static constexpr std::chrono::milliseconds defaultHeartbeatPeriod{15000};
    [[nodiscard]] std::chrono::milliseconds heartbeatPeriod() const { return m_heartbeatPeriod; }
    void setHeartbeatPeriod(std::chrono::milliseconds period) { m_heartbeatPeriod = period; }

    // How long a read (a GET, or the head of the message stream) may wait for
    // the service to answer, or between two parts of its answer, before it
    // counts as a broken connection.
    static constexpr std::chrono::milliseconds defaultAnswerLimit{10000};
    [[nodiscard]] std::chrono::milliseconds answerLimit() const { return m_answerLimit; }
    void setAnswerLimit(std::chrono::milliseconds limit) { m_answerLimit = limit; }

    // True when a new token pair was obtained and saved. Concurrent callers share one exchange.
    QCoro::Task<bool> refresh();

    enum class LoginMode { SignIn, Register };
    // Signs in (with a user name or e-mail) or registers (with an e-mail); saves
    // the tokens and yields the answer's "data". `displayName` is sent when given.
    QCoro::Task<QJsonObject> login(LoginMode mode, QString identifier, QString password, std::optional<QString> displayName = std::nullopt);
    // Tells the service to revoke the refresh token, then signs out locally whatever it answered.
    QCoro::Task<> logout();
    QCoro::Task<Profile> me();
    QCoro::Task<MessagePage> messages(MessageQuery query);
    QCoro::Task<> markRead(QString id);
    QCoro::Task<> deleteMessage(QString id);
    QCoro::Task<ApplicationDescription> authorizationApplication(const AuthorizationRequest &request);
    QCoro::Task<QUrl> authorizeApplication(const AuthorizationRequest &request);
    QCoro::Task<QuickAccountResult> quickAccount(const AuthorizationRequest &request, QString password);

    // The realtime message events, over one long-lived response per connection
    // attempt; nothing is sent until the first event is awaited. It completes
    // once the person is signed out and fails with ApiException (also when the
    // connection stays silent for three heartbeat periods), or with
    // StreamFormatError for a malformed body. Destroying the generator closes
    // the connection. One listener per generator. `lastEventId`, the stream id
    // of the last event a previous stream delivered, asks the service to send
    // what followed it first; empty for a first stream. `opened` is called
    // each time the service has accepted the stream. Position marks the
    // service sends come as events of kind Position.
    QCoro::AsyncGenerator<MessageEvent> messageEvents(QString lastEventId = {}, std::function<void()> opened = {});

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    // {"refresh_token": token}, the body of the refresh and the logout calls.
    static JsonMembers refreshTokenBody(const QString &token);
    QCoro::Task<QJsonObject> request(ServiceCall call);
    QCoro::Task<Answer> exchange(const ServiceCall &call);
    QCoro::Task<> runRefresh(QPointer<PendingOutcome> flight);
    QCoro::Task<bool> performRefresh();

    Session *m_session;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_heartbeatPeriod = defaultHeartbeatPeriod;
    std::chrono::milliseconds m_answerLimit = defaultAnswerLimit;
    QNetworkAccessManager m_network;
    // The one token refresh in flight: every caller that asks for a refresh
    // while it runs waits for this same outcome.
    QPointer<PendingOutcome> m_pendingRefresh;
};
