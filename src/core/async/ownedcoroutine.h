#pragma once

#include <coroutine>
#include <exception>
#include <utility>

// A coroutine that starts at once and whose frame belongs to whoever keeps the
// returned object: dropping it ends the coroutine wherever it waits, together
// with everything its frame holds (an async generator, and so its
// connection). A QCoro task cannot be ended from outside; this one cannot
// outlive its owner, so it never resumes into an object that is gone. Its body
// must handle its own failures: an exception escaping it ends the process.
class OwnedCoroutine
{
public:
    struct promise_type {
        OwnedCoroutine get_return_object() { return OwnedCoroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Kept until its owner drops it, so that dropping is the one way the frame goes.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept { }
        void unhandled_exception() noexcept { std::terminate(); }
    };

    OwnedCoroutine(OwnedCoroutine &&other) noexcept
        : m_handle(std::exchange(other.m_handle, {}))
    {
    }
    OwnedCoroutine(const OwnedCoroutine &) = delete;
    OwnedCoroutine &operator=(const OwnedCoroutine &) = delete;
    OwnedCoroutine &operator=(OwnedCoroutine &&) = delete;

    // Must not run from inside the coroutine itself.
    ~OwnedCoroutine()
    {
        if (m_handle) {
            m_handle.destroy();
        }
    }

private:
    explicit OwnedCoroutine(std::coroutine_handle<promise_type> handle)
        : m_handle(handle)
    {
    }

    std::coroutine_handle<promise_type> m_handle;
};
