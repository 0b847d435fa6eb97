#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>

// Password hashing off the event loop. Argon2 takes tens of milliseconds and
// tens of megabytes per call; run on the one thread that serves every
// connection, a few sign-ins at once would stall everyone. Work runs on a
// few worker threads, and what it produced is applied back on this object's
// thread. The queue is bounded: when it is full, `submit` says so and the
// caller answers "busy" instead of letting the wait grow without end.
class HashingPool : public QObject
{
    Q_OBJECT

public:
    HashingPool(int workers, int maxWaiting, QObject *parent = nullptr);
    ~HashingPool() override;

    // Runs `work` on a worker, then `done(ok)` on this object's thread; `ok`
    // is false when `work` threw. Returns false, running nothing, when the
    // queue is full.
    [[nodiscard]] bool submit(std::function<void()> work, std::function<void(bool ok)> done);

    [[nodiscard]] int inFlight() const { return m_inFlight; }

private:
    QThreadPool m_pool;
    int m_capacity;
    int m_inFlight = 0;
};
