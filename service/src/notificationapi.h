#pragma once

#include "clock.h"
#include "httpserver.h"

class AccountStore;
class ApplicationStore;
class EventHub;
class MessageStore;

// Where applications deliver notifications: authenticated by the
// application's sender key, addressed by account number.
class NotificationApi
{
public:
    NotificationApi(ApplicationStore &applications, AccountStore &accounts, MessageStore &messages, EventHub &events, Clock clock);

    void registerRoutes(HttpServer &server);

private:
    HttpReply send(const HttpRequest &request);

    ApplicationStore &m_applications;
    AccountStore &m_accounts;
    MessageStore &m_messages;
    EventHub &m_events;
    Clock m_clock;
};
