/*
 * Declares the endpoint as a set of references to stores, log and hub that it does not own, so
 * these must outlive it.
 */
#pragma once

#include "common/clock.h"
#include "http/httpserver.h"

class AccountStore;
class ApplicationStore;
class Database;
class EventHub;
class EventLog;
class MessageStore;

// Where applications deliver notifications: authenticated by the
// application's sender key, addressed by account number.
class NotificationApi
{
public:
    NotificationApi(Database &database, ApplicationStore &applications, AccountStore &accounts, MessageStore &messages, EventLog &log, EventHub &events,
                    Clock clock);

    // The registered handler captures this object, so it must live as long as the server can call
    // the route.
    void registerRoutes(HttpServer &server);

private:
    HttpReply send(const HttpRequest &request);

    Database &m_db;
    ApplicationStore &m_applications;
    AccountStore &m_accounts;
    MessageStore &m_messages;
    EventLog &m_log;
    EventHub &m_events;
    Clock m_clock;
};
