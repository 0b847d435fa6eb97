#pragma once

#include "clock.h"
#include "httpserver.h"

class EventHub;
class MessageStore;
class TokenStore;

// The signed-in person's inbox: the filtered page list, the event stream, and
// marking read and deleting, each of which is pushed to the account's other
// open streams.
class MessageApi
{
public:
    static constexpr int defaultPageSize = 20;
    static constexpr int maxPageSize = 100;

    MessageApi(MessageStore &messages, TokenStore &tokens, EventHub &events, Clock clock);

    void registerRoutes(HttpServer &server);

private:
    HttpReply list(const HttpRequest &request);
    std::optional<HttpReply> stream(const HttpRequest &request);
    HttpReply markRead(const HttpRequest &request);
    HttpReply remove(const HttpRequest &request);

    MessageStore &m_messages;
    TokenStore &m_tokens;
    EventHub &m_events;
    Clock m_clock;
};
