#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <optional>
#include <stdexcept>

// Runs a task to its end in a nested event loop and hands back its result or
// rethrows its exception. QCoro::waitFor would wait forever on a task that throws.
template<typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    runner();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done) {
        throw std::runtime_error("the task did not finish in time");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}
