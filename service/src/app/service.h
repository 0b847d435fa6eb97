#pragma once

#include "accounts/passwordhasher.h"
#include "accounts/tokenstore.h"
#include "common/clock.h"
#include "events/eventlog.h"
#include "http/connectionlimits.h"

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
class HashingPool;
class HttpServer;
class LoginThrottle;
class MessageApi;
class MessageStore;
class NotificationApi;
class OAuthApi;
class RateWindow;

struct ServiceConfig {
    QString databasePath; // Database::inMemory() for a throwaway service
    PasswordHasher::Cost passwordCost = PasswordHasher::Cost::Interactive;
    TokenStore::Lifetimes tokenLifetimes;
    qint64 codeLifetimeSeconds = 5 * 60;
    std::chrono::milliseconds heartbeat{15000};
    qint64 maxBodyBytes = 64 * 1024;
    int maxStreamsPerAccount = 16;
    // What a reconnecting stream can be caught up from.
    EventLog::Window replayWindow;
    ConnectionLimits connections;
    // Password work: threads, and how many more calls may wait for one.
    int hashWorkers = defaultHashWorkers();
    int hashQueue = 64;
    // New accounts per address within the window (registration and the
    // quick account alike).
    int registrationsPerAddress = 20;
    qint64 registrationWindowSeconds = 60 * 60;
    // How long shutdown waits for open answers and streams to go out.
    std::chrono::milliseconds shutdownGrace{5000};
    Clock clock = systemClock();

    // One core stays with the event loop.
    static int defaultHashWorkers();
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

    // For SIGTERM: stops accepting, ends every event stream with the end of
    // its body, lets answers in the works go out, and emits `stopped` once
    // every connection has ended or the grace time is up.
    void shutDown();
    [[nodiscard]] int openConnections() const;

    [[nodiscard]] Database &database() { return *m_database; }
    [[nodiscard]] AccountStore &accounts() { return *m_accounts; }
    [[nodiscard]] ApplicationStore &applications() { return *m_applications; }
    [[nodiscard]] MessageStore &messages() { return *m_messages; }
    [[nodiscard]] const PasswordHasher &passwordHasher() const { return m_hasher; }

Q_SIGNALS:
    void stopped();

private:
    void purgeExpired();

    ServiceConfig m_config;
    PasswordHasher m_hasher;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<AccountStore> m_accounts;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<MessageStore> m_messages;
    std::unique_ptr<EventLog> m_eventLog;
    std::unique_ptr<ApplicationStore> m_applications;
    std::unique_ptr<AuthorizationCodes> m_codes;
    std::unique_ptr<LoginThrottle> m_throttle;
    std::unique_ptr<RateWindow> m_registrations;
    EventHub *m_events;
    HttpServer *m_http;
    std::unique_ptr<AuthApi> m_authApi;
    std::unique_ptr<MessageApi> m_messageApi;
    std::unique_ptr<OAuthApi> m_oauthApi;
    std::unique_ptr<NotificationApi> m_notificationApi;
    QTimer m_maintenance;
    QTimer m_shutdownGrace;
    bool m_stopping = false;
    // Last, so it goes first: work still running must find the hasher and
    // the APIs it reports back to.
    std::unique_ptr<HashingPool> m_pool;
};
