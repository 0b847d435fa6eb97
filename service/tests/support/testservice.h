#pragma once

#include "app/service.h"
#include "authorization/applicationstore.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>

// One answer of the service as the tests look at it.
struct TestReply {
    int status = 0; // 0 when no HTTP answer arrived
    QByteArray body;
    QJsonObject json; // empty unless the body is a JSON object
    QList<QNetworkReply::RawHeaderPair> headers;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;

    [[nodiscard]] QString errorMessage() const;
    [[nodiscard]] QJsonObject data() const;
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

struct TestSession {
    QString accessToken;
    QString refreshToken;
    QString account;
};

// The service running in this process on a fresh in-memory database, at an
// ephemeral loopback port, with a clock the test moves by hand, and a real
// HTTP client to talk to it.
class TestService
{
public:
    static const QDateTime startTime;

    // Passwords are hashed at the minimum cost unless a test needs the real one.
    explicit TestService(ServiceConfig overrides = {}, PasswordHasher::Cost cost = PasswordHasher::Cost::Minimum);
    ~TestService();

    [[nodiscard]] Service &service() { return *m_service; }
    [[nodiscard]] QNetworkAccessManager &network() { return m_network; }
    [[nodiscard]] QUrl url(const QString &pathAndQuery) const;
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QDateTime now() const { return *m_now; }
    void advance(qint64 seconds) { *m_now = m_now->addSecs(seconds); }

    TestReply send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {}, const QString &bearer = {},
                   const QByteArray &contentType = "application/json");
    TestReply get(const QString &pathAndQuery, const QString &bearer = {});
    TestReply post(const QString &path, const QJsonObject &body, const QString &bearer = {});
    TestReply remove(const QString &path, const QString &bearer = {});

    // Registers through the HTTP interface; fails the test on any problem.
    TestSession registerAccount(const QString &email, const QString &password = QStringLiteral("correct-horse"),
                                const QString &displayName = QStringLiteral("测试用户"));
    TestSession login(const QString &identifier, const QString &password);
    CreatedApplication addApplication(const QString &name, const QStringList &redirectUris);
    // Delivers a message to the account through the sending interface.
    QJsonObject deliver(const QString &senderKey, const QString &account, const QString &title, const QString &level = QStringLiteral("info"),
                        const QString &body = QString());

private:
    std::shared_ptr<QDateTime> m_now;
    std::unique_ptr<Service> m_service;
    quint16 m_port = 0;
    QNetworkAccessManager m_network;
};

// A PKCE verifier and its S256 challenge, computed independently of the
// service's own helper.
struct PkcePair {
    QString verifier;
    QString challenge;
    static PkcePair generate();
};
