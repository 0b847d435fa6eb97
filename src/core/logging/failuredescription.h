#pragma once

#include <QString>
#include <exception>

// A line for the log about a failure: its type and what it says. Exceptions
// of the client never carry secrets in their text.
[[nodiscard]] QString describeFailure(const std::exception_ptr &failure);
