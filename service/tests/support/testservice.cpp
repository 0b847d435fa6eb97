/*
 * Runs the service inside the test process and talks to it over real HTTP. The constructor gives
 * it an in-memory database and a clock that reads a time value shared with the test, then listens
 * on a loopback port picked by the system. The request helpers build on send(), which runs a local
 * event loop until the reply has finished and returns status, headers and body as plain values.
 * The account and delivery helpers go one step further and pick the needed fields out of the JSON.
 */
#include "testservice.h"

#include "common/database.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

const QDateTime TestService::startTime = QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);

QString TestReply::errorMessage() const
{
    // A missing or wrongly typed step yields an empty object or string, so a reply without an
    // error object gives an empty message instead of failing.
    return json.value(u"error"_s).toObject().value(u"message"_s).toString();
}

QJsonObject TestReply::data() const
{
    return json.value(u"data"_s).toObject();
}

QByteArray TestReply::header(const QByteArray &name) const
{
    // HTTP header names ignore case, hence the comparison. The first match wins, and a null array
    // means the header was absent.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

TestService::TestService(ServiceConfig overrides, PasswordHasher::Cost cost)
    : m_now(std::make_shared<QDateTime>(startTime))
{
    // The filter rules apply to the whole process, not just to this instance.
    QLoggingCategory::setFilterRules(u"tovana.service.http.info=false"_s);
    ServiceConfig config = std::move(overrides);
    // Database path, password cost and clock replace whatever the caller set in `overrides`; the
    // other settings are kept.
    config.databasePath = Database::inMemory();
    config.passwordCost = cost;
    // The lambda holds its own reference to the shared time, so the service sees each advance() at
    // its next clock reading.
    config.clock = [now = m_now] { return *now; };
    m_service = std::make_unique<Service>(config);
    QString error;
    m_port = m_service->listen(QHostAddress::LocalHost, 0, &error);
    // Port 0 asked for any free port, so a 0 coming back means that listening failed. No test
    // could go on from here, and qFatal ends the process.
    if (m_port == 0)
        qFatal("test service cannot listen: %s", qPrintable(error));
    // Keeps a proxy configured on the machine out of the loopback requests.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

TestService::~TestService() = default;

QUrl TestService::url(const QString &pathAndQuery) const
{
    // The path is filled in last, so an escape such as %20 in it is not taken for a placeholder by
    // a later arg(). Strict mode leaves a malformed URL invalid instead of repairing it.
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(pathAndQuery), QUrl::StrictMode);
}

TestReply TestService::send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body, const QString &bearer, const QByteArray &contentType)
{
    QNetworkRequest request(url(pathAndQuery));
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that has already finished will not emit the signal again, and waiting for it would
    // use up the whole 15 s. A timeout only warns; the result then carries status 0.
    if (!reply->isFinished() && !finished.wait(15000))
        qWarning("no answer within 15 s for %s %s", method.constData(), qPrintable(pathAndQuery));

    TestReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    result.networkError = reply->error();
    const QJsonDocument document = QJsonDocument::fromJson(result.body);
    if (document.isObject())
        result.json = document.object();
    reply->deleteLater();
    return result;
}

TestReply TestService::get(const QString &pathAndQuery, const QString &bearer)
{
    return send("GET", pathAndQuery, {}, bearer);
}

TestReply TestService::post(const QString &path, const QJsonObject &body, const QString &bearer)
{
    return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), bearer);
}

TestReply TestService::remove(const QString &path, const QString &bearer)
{
    return send("DELETE", path, {}, bearer);
}

TestSession TestService::registerAccount(const QString &email, const QString &password, const QString &displayName)
{
    const TestReply reply = post(u"/api/v1/auth/register"_s, {{u"email"_s, email}, {u"password"_s, password}, {u"display_name"_s, displayName}});
    if (reply.status != 201)
        qWarning("registration of %s failed: %d %s", qPrintable(email), reply.status, reply.body.constData());
    const QJsonObject data = reply.data();
    return {data.value(u"access_token"_s).toString(), data.value(u"refresh_token"_s).toString(),
            data.value(u"profile"_s).toObject().value(u"account"_s).toString()};
}

TestSession TestService::login(const QString &identifier, const QString &password)
{
    // A refused login gives a session of empty strings, without a warning.
    const TestReply reply = post(u"/api/v1/auth/login"_s, {{u"login"_s, identifier}, {u"password"_s, password}});
    const QJsonObject data = reply.data();
    return {data.value(u"access_token"_s).toString(), data.value(u"refresh_token"_s).toString(),
            data.value(u"profile"_s).toObject().value(u"account"_s).toString()};
}

CreatedApplication TestService::addApplication(const QString &name, const QStringList &redirectUris)
{
    return m_service->applications().create(name, u"测试用的应用"_s, redirectUris, now());
}

QJsonObject TestService::deliver(const QString &senderKey, const QString &account, const QString &title, const QString &level, const QString &body)
{
    const TestReply reply = post(u"/api/v1/notifications"_s, {{u"account"_s, account}, {u"title"_s, title}, {u"body"_s, body}, {u"level"_s, level}}, senderKey);
    if (reply.status != 201)
        qWarning("delivery failed: %d %s", reply.status, reply.body.constData());
    return reply.data();
}

PkcePair PkcePair::generate()
{
    QByteArray random(32, Qt::Uninitialized);
    // 32 bytes are filled as eight 32-bit numbers. In unpadded Base64 they become 43 characters,
    // since 256 bits at 6 per character round up to 43.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    const QByteArray verifier = random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The hash runs over the verifier's text, not over the 32 random bytes behind it, because the
    // text is what the client later presents.
    const QByteArray challenge
        = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return {QString::fromLatin1(verifier), QString::fromLatin1(challenge)};
}
