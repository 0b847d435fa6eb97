#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <optional>

// Runs a task to its end in a nested event loop and hands back its result or
// rethrows its exception. QCoro::waitFor would wait forever on a task that throws.
// A task that does not end in time stops the test process: its frame still
// refers to this function's locals, so there is no way to carry on safely.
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
        qFatal("awaitTask: the task did not finish within %d ms", timeoutMs);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}
