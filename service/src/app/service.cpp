/*
 * Wires the stores, HTTP server, event hub, hashing pool and APIs together and controls how they
 * start, purge and stop. The APIs register their routes on one HTTP server and work on stores that
 * share one database. Shutdown runs from shutDown to either the server's `drained` signal or the
 * end of the grace timer, and whichever comes first leads to `stopped`.
 */
#include "app/service.h"

#include "accounts/accountstore.h"
#include "accounts/authapi.h"
#include "accounts/hashingpool.h"
#include "accounts/loginthrottle.h"
#include "authorization/applicationstore.h"
#include "authorization/authorizationcodes.h"
#include "authorization/oauthapi.h"
#include "common/database.h"
#include "events/eventhub.h"
#include "http/httpserver.h"
#include "http/ratewindow.h"
#include "messages/messageapi.h"
#include "messages/messagestore.h"
#include "messages/notificationapi.h"

#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcService, "tovana.service", QtInfoMsg)

int ServiceConfig::defaultHashWorkers()
{
    // With 8 cores this gives 7 threads; with 1 core the max keeps the result from being 0.
    return std::max(1, QThread::idealThreadCount() - 1);
}

// Members are initialised in the order the class declares them, not the order listed here.
// m_config has to come first, since the others read it after `config` was moved from, and
// m_database before the stores that refer to it.
Service::Service(ServiceConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_hasher(m_config.passwordCost)
    , m_database(std::make_unique<Database>(m_config.databasePath))
    , m_accounts(std::make_unique<AccountStore>(*m_database))
    , m_tokens(std::make_unique<TokenStore>(*m_database, m_config.tokenLifetimes))
    , m_messages(std::make_unique<MessageStore>(*m_database))
    , m_eventLog(std::make_unique<EventLog>(*m_database, m_config.replayWindow, m_config.clock))
    , m_applications(std::make_unique<ApplicationStore>(*m_database))
    , m_codes(std::make_unique<AuthorizationCodes>(*m_database, m_config.codeLifetimeSeconds))
    , m_throttle(std::make_unique<LoginThrottle>())
    , m_registrations(std::make_unique<RateWindow>(m_config.registrationsPerAddress, m_config.registrationWindowSeconds))
    , m_events(new EventHub(*m_eventLog, m_config.heartbeat, m_config.maxStreamsPerAccount, this))
    , m_http(new HttpServer(m_config.maxBodyBytes, m_config.connections, this))
    , m_pool(std::make_unique<HashingPool>(m_config.hashWorkers, m_config.hashQueue))
{
    const Clock &clock = m_config.clock;
    const PasswordServices passwords{m_hasher, *m_pool, *m_throttle, *m_registrations};
    m_authApi = std::make_unique<AuthApi>(*m_accounts, *m_tokens, passwords, *m_events, clock);
    m_messageApi = std::make_unique<MessageApi>(*m_database, *m_messages, *m_tokens, *m_eventLog, *m_events, clock);
    m_oauthApi = std::make_unique<OAuthApi>(*m_applications, *m_accounts, *m_tokens, *m_codes, passwords, clock);
    m_notificationApi = std::make_unique<NotificationApi>(*m_database, *m_applications, *m_accounts, *m_messages, *m_eventLog, *m_events, clock);

    m_authApi->registerRoutes(*m_http);
    m_messageApi->registerRoutes(*m_http);
    m_oauthApi->registerRoutes(*m_http);
    m_notificationApi->registerRoutes(*m_http);

    m_maintenance.setInterval(std::chrono::hours(1));
    connect(&m_maintenance, &QTimer::timeout, this, &Service::purgeExpired);
    m_maintenance.start();

    m_shutdownGrace.setSingleShot(true);
    connect(&m_shutdownGrace, &QTimer::timeout, this, [this] {
        qCWarning(lcService) << m_http->openConnections() << "connections still open at the end of the shutdown grace time";
        Q_EMIT stopped();
    });
    connect(m_http, &HttpServer::drained, this, [this] {
        // An inactive timer means that no shutdown is running or the grace time has already run
        // out, so `stopped` is emitted once at most.
        if (m_shutdownGrace.isActive()) {
            m_shutdownGrace.stop();
            Q_EMIT stopped();
        }
    });
}

Service::~Service()
{
    // Work still running reports to the APIs and the HTTP server; end it
    // first.
    m_pool.reset();
    if (m_events)
        m_events->closeAll();
    // The HTTP server and hub hold sockets that call into the APIs; remove
    // them before the stores they use go away.
    delete m_http;
    m_http = nullptr;
    // Leaving this to QObject would be too late: it deletes its children in the base destructor,
    // after the members are gone.
    delete m_events;
    m_events = nullptr;
}

quint16 Service::listen(const QHostAddress &address, quint16 port, QString *error)
{
    return m_http->start(address, port, error);
}

void Service::shutDown()
{
    // A repeated request is ignored, so it cannot restart the grace time.
    if (m_stopping)
        return;
    m_stopping = true;
    // Started before the two calls below, because the `drained` handler ignores the signal while
    // this timer is inactive.
    m_shutdownGrace.start(m_config.shutdownGrace);
    m_events->closeAll();
    m_http->beginShutdown();
}

int Service::openConnections() const
{
    return m_http ? m_http->openConnections() : 0;
}

void Service::purgeExpired()
{
    // Runs from a timer, so an exception must not escape into Qt's event loop. When one step
    // throws, the steps after it wait for the next hourly run.
    try {
        const QDateTime now = m_config.clock();
        m_tokens->purgeExpired(now);
        m_codes->purgeExpired(now);
        m_eventLog->purgeExpired();
    } catch (const std::exception &error) {
        qCWarning(lcService) << "purging expired tokens and events failed:" << error.what();
    }
}
