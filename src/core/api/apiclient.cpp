#include "api/apiclient.h"

#include "api/apiexception.h"
#include "api/clientgone.h"
#include "api/transporterror.h"
#include "async/detachedtask.h"
#include "async/pendingoutcome.h"
#include "async/signalwakeup.h"
#include "logging/logcategories.h"
#include "session/session.h"
#include "wire/jsonread.h"
#include "wire/serviceformaterror.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace
{
const QString unreachableMessage = u"无法连接鸣啾啾服务，请检查网络与 API 地址"_s;

// The exchange never got an answer because the connection could not be made or
// broke; everything else (TLS, HTTP protocol) is a different kind of failure.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return true;
    default:
        return false;
    }
}

QJsonObject parsePayload(const QByteArray &body)
{
    if (body.isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw ServiceFormatError(u"The service answered with something other than a JSON object"_s);
    }
    return document.object();
}

ApiException errorFrom(const QJsonObject &payload, int status)
{
    const QJsonValue error = payload.value(u"error"_s);
    QJsonValue message;
    if (error.isObject()) {
        message = error.toObject().value(u"message"_s);
    } else if (!error.isUndefined() && !error.isNull()) {
        throw ServiceFormatError(u"\"error\" is not an object"_s);
    }
    if (message.isString()) {
        return ApiException(message.toString(), status);
    }
    if (!message.isUndefined() && !message.isNull()) {
        throw ServiceFormatError(u"\"error\".\"message\" is not a text"_s);
    }
    return ApiException(u"请求失败 (%1)"_s.arg(status), status);
}

}

JsonMembers ApiClient::refreshTokenBody(const QString &token)
{
    JsonMembers body;
    body.append(u"refresh_token"_s, token);
    return body;
}

ApiClient::ApiClient(Session *session, QUrl baseUrl, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_baseUrl(std::move(baseUrl))
{
}

QCoro::Task<QJsonObject> ApiClient::request(ServiceCall call)
{
    QPointer<ApiClient> self(this);
    const Answer answer = co_await exchange(call);
    if (!self) {
        throw ClientGone();
    }
    if (answer.status == 401 && call.authenticated && call.allowRefresh) {
        qCDebug(lcApi).noquote() << "The service refused the access token for" << call.path.section(u'?', 0, 0) << "- refreshing, then retrying once";
        const bool refreshed = co_await refresh();
        if (!self) {
            throw ClientGone();
        }
        if (refreshed) {
            co_return co_await request(std::move(call).withoutRefresh());
        }
    }
    const QJsonObject payload = parsePayload(answer.body);
    if (answer.status >= 200 && answer.status <= 299) {
        co_return payload;
    }
    throw errorFrom(payload, answer.status);
}

QCoro::Task<ApiClient::Answer> ApiClient::exchange(const ServiceCall &call)
{
    QNetworkRequest request(QUrl(m_baseUrl.toString() + call.path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (call.authenticated && m_session->accessToken()) {
        request.setRawHeader("Authorization", "Bearer " + m_session->accessToken()->toUtf8());
    }

    QPointer<QNetworkReply> reply;
    switch (call.method) {
    case HttpMethod::Post:
        reply = m_network.post(request, call.body ? call.body->toJson() : QByteArray("null"));
        break;
    case HttpMethod::Delete:
        reply = m_network.deleteResource(request);
        break;
    case HttpMethod::Get:
        // A read that hangs would hold one of the few connections Qt keeps to
        // the service; one that answers nothing in time has failed.
        request.setTransferTimeout(int(m_answerLimit.count()));
        reply = m_network.get(request);
        break;
    }
    const auto release = qScopeGuard([&reply] {
        if (reply) {
            reply->deleteLater();
        }
    });
    // QCoro's own waits never return when the reply is deleted first, as it
    // is with the client.
    if (!reply->isFinished()) {
        SignalWakeup finished;
        finished.onSignalOrGone(reply.get(), &QNetworkReply::finished);
        co_await finished.wait();
    }
    if (!reply) {
        throw ClientGone();
    }

    // A connection that broke after the headers leaves their status in place
    // and a body cut short: the reply's own error tells, or, where Qt reports
    // none, a body shorter than the headers announced (which counts the bytes
    // sent, so only for a body sent as it is, not compressed).
    const QByteArray body = reply->readAll();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool plain = !reply->hasRawHeader("Content-Encoding") || reply->rawHeader("Content-Encoding").trimmed().toLower() == "identity";
    const bool cutShort = plain && announced.isValid() && body.size() < announced.toLongLong();
    if (isConnectionFailure(reply->error()) || cutShort) {
        throw ApiException(unreachableMessage);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw TransportError(reply->errorString());
    }
    co_return Answer{status.toInt(), body};
}

QCoro::Task<bool> ApiClient::refresh()
{
    // The flight may finish before this call first waits, so hold it here, not only in m_pendingRefresh.
    QPointer<PendingOutcome> flight = m_pendingRefresh;
    if (!flight) {
        qCDebug(lcApi) << "Refreshing the access token";
        flight = new PendingOutcome(this);
        m_pendingRefresh = flight;
        startDetached(runRefresh(flight));
    }
    if (!flight->isSettled()) {
        SignalWakeup settled;
        settled.onSignalOrGone(flight.data(), &PendingOutcome::settled);
        co_await settled.wait();
    }
    if (!flight) {
        throw ClientGone();
    }
    co_return flight->value();
}

QCoro::Task<> ApiClient::runRefresh(QPointer<PendingOutcome> flight)
{
    bool refreshed = false;
    std::exception_ptr error;
    try {
        refreshed = co_await performRefresh();
    } catch (...) {
        error = std::current_exception();
    }
    // The flight is a child of this client: while it exists, so does the client.
    if (!flight) {
        co_return;
    }
    if (m_pendingRefresh == flight) {
        m_pendingRefresh.clear();
    }
    qCDebug(lcApi) << "The token refresh" << (error ? "failed" : refreshed ? "gave a new pair" : "was refused");
    flight->settle(refreshed, error);
    // Deleted by a queued call rather than deleteLater(): the waiters resume by
    // calls that settle() queued, and a pass over the deferred deletions alone
    // (QTest::qWait does one) would otherwise delete the flight before they
    // have read its outcome.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [flight] { delete flight.data(); }, Qt::QueuedConnection);
}

QCoro::Task<bool> ApiClient::performRefresh()
{
    QPointer<ApiClient> self(this);
    const std::optional<QString> token = m_session->refreshToken();
    if (!token || token->isEmpty()) {
        co_await m_session->clear();
        co_return false;
    }

    bool refused = false;
    try {
        const QJsonObject payload = co_await request(ServiceCall::post(u"/api/v1/auth/refresh"_s, refreshTokenBody(*token)).anonymous());
        if (!self) {
            co_return false;
        }
        const QJsonObject data = requireObject(payload, u"data"_s);
        // Someone signed in or out while the exchange ran: the newer session stays.
        if (m_session->refreshToken() != token) {
            co_return false;
        }
        co_await m_session->save(requireString(data, u"access_token"_s), requireString(data, u"refresh_token"_s));
        co_return true;
    } catch (const ApiException &error) {
        refused = error.statusCode() == 401;
    } catch (...) {
    }
    if (refused && self && m_session->refreshToken() == token) {
        co_await m_session->clear();
    }
    co_return false;
}
