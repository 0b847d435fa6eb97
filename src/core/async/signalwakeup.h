#pragma once

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <coroutine>
#include <memory>

// An awaitable that resumes its coroutine once any of the signals named with
// on() has fired. Unlike QCoro's waits it may be destroyed together with the
// coroutine while that waits (an async generator whose listener drops it): it
// then disconnects, and a resumption already queued is dropped instead of
// resuming a frame that is gone. The coroutine resumes from the event loop,
// never inside the emission, so it may delete the sender. One wait per object.
class SignalWakeup
{
public:
    SignalWakeup() = default;
    SignalWakeup(const SignalWakeup &) = delete;
    SignalWakeup &operator=(const SignalWakeup &) = delete;

    ~SignalWakeup()
    {
        m_state->alive = false;
        for (const QMetaObject::Connection &connection : std::as_const(m_connections)) {
            QObject::disconnect(connection);
        }
    }

    template<typename Sender, typename Signal>
    void on(const Sender *sender, Signal signal)
    {
        m_connections.append(QObject::connect(sender, signal, [state = m_state] { wake(state); }));
    }

    // Wakes on the signal, and also when its sender is destroyed: a wait for a
    // signal that can no longer come would otherwise hold the frame forever.
    template<typename Sender, typename Signal>
    void onSignalOrGone(const Sender *sender, Signal signal)
    {
        on(sender, signal);
        on(sender, &QObject::destroyed);
    }

    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    void await_resume() const noexcept { }

    // The same wait, for a QCoro::Task: a task's await_transform copies an
    // awaitable named by variable (GCC), and a wakeup cannot be copied.
    struct Wait {
        SignalWakeup &wakeup;

        [[nodiscard]] bool await_ready() const noexcept { return wakeup.await_ready(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { wakeup.await_suspend(waiter); }
        void await_resume() const noexcept { }
    };
    [[nodiscard]] Wait wait() { return Wait{*this}; }

private:
    struct State {
        std::coroutine_handle<> waiter;
        bool woken = false;
        bool alive = true;
    };

    static void wake(const std::shared_ptr<State> &state)
    {
        if (std::exchange(state->woken, true)) {
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                if (state->alive && state->waiter) {
                    state->waiter.resume();
                }
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    QList<QMetaObject::Connection> m_connections;
};
