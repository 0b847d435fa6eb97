#pragma once

#include <chrono>

// How long and how many: the bounds every connection lives within. The
// defaults suit people on slow links; tests shorten the timeouts.
struct ConnectionLimits {
    // From the first byte of a request (or from connecting) to the blank
    // line that ends its head.
    std::chrono::milliseconds headerTimeout{20000};
    // From the end of the head to the last byte of the body.
    std::chrono::milliseconds bodyTimeout{30000};
    // Between an answer and the next request on a kept-alive connection.
    std::chrono::milliseconds idleTimeout{30000};
    // After the service decided to close: how long a peer that does not read
    // may keep the last answer waiting before the connection is cut.
    std::chrono::milliseconds lingerTimeout{2000};
    // Open connections, event streams included; more are refused with 503.
    // Held below the process's descriptor limit whatever is asked.
    int maxConnections = 1024;
    int listenBacklog = 511;
};
