#pragma once

#include <stdexcept>

// The service client was destroyed while a call or a stream waited on it.
struct ClientGone : std::runtime_error {
    ClientGone()
        : std::runtime_error("the service client was destroyed")
    {
    }
};
