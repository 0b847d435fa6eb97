#pragma once

#include "common/clock.h"
#include "http/httpserver.h"

class Database;
class EventHub;
class EventLog;
class MessageStore;
class TokenStore;

// The signed-in person's inbox: the filtered page list, the event stream, and
// marking read and deleting, each of which is logged with the change and
// pushed to the account's open streams.
class MessageApi
{
public:
    static constexpr int defaultPageSize = 20;
    static constexpr int maxPageSize = 100;

    MessageApi(Database &database, MessageStore &messages, TokenStore &tokens, EventLog &log, EventHub &events, Clock clock);

    void registerRoutes(HttpServer &server);

private:
    HttpReply list(const HttpRequest &request);
    std::optional<HttpReply> stream(const HttpRequest &request);
    HttpReply markRead(const HttpRequest &request);
    HttpReply remove(const HttpRequest &request);

    Database &m_db;
    MessageStore &m_messages;
    TokenStore &m_tokens;
    EventLog &m_log;
    EventHub &m_events;
    Clock m_clock;
};
