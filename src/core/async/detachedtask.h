#pragma once

#include <QCoroTask>

// Starts a coroutine that nobody awaits. Whatever it throws ends here: a failure
// of a background operation must never take the process down with it.
inline void startDetached(QCoro::Task<> task)
{
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
        }
    }(std::move(task));
}
