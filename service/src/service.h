#pragma once

#include "clock.h"
#include "passwordhasher.h"
#include "tokenstore.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

class AccountStore;
class ApplicationStore;
class AuthApi;
class AuthorizationCodes;
class Database;
class EventHub;
class HttpServer;
class LoginThrottle;
class MessageApi;
class MessageStore;
class NotificationApi;
class OAuthApi;

struct ServiceConfig {
    QString databasePath; // Database::inMemory() for a throwaway service
    PasswordHasher::Cost passwordCost = PasswordHasher::Cost::Interactive;
    TokenStore::Lifetimes tokenLifetimes;
    qint64 codeLifetimeSeconds = 5 * 60;
    std::chrono::milliseconds heartbeat{15000};
    qint64 maxBodyBytes = 64 * 1024;
    int maxStreamsPerAccount = 16;
    Clock clock = systemClock();
};

// The whole service in one object: it creates the stores on one database,
// hands each API the collaborators it needs, and serves them over HTTP.
class Service : public QObject
{
    Q_OBJECT

public:
    explicit Service(ServiceConfig config, QObject *parent = nullptr);
    ~Service() override;

    // Returns the port listened on, or 0 with `error` set.
    quint16 listen(const QHostAddress &address, quint16 port, QString *error = nullptr);

    // Ends every event stream cleanly; for shutdown.
    void closeStreams();

    [[nodiscard]] Database &database() { return *m_database; }
    [[nodiscard]] AccountStore &accounts() { return *m_accounts; }
    [[nodiscard]] ApplicationStore &applications() { return *m_applications; }
    [[nodiscard]] MessageStore &messages() { return *m_messages; }
    [[nodiscard]] const PasswordHasher &passwordHasher() const { return m_hasher; }

private:
    void purgeExpired();

    ServiceConfig m_config;
    PasswordHasher m_hasher;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<AccountStore> m_accounts;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<MessageStore> m_messages;
    std::unique_ptr<ApplicationStore> m_applications;
    std::unique_ptr<AuthorizationCodes> m_codes;
    std::unique_ptr<LoginThrottle> m_throttle;
    EventHub *m_events;
    HttpServer *m_http;
    std::unique_ptr<AuthApi> m_authApi;
    std::unique_ptr<MessageApi> m_messageApi;
    std::unique_ptr<OAuthApi> m_oauthApi;
    std::unique_ptr<NotificationApi> m_notificationApi;
    QTimer m_maintenance;
};
