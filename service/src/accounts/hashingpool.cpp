/*
 * Hands work to a QThreadPool and counts the jobs not yet delivered. `submit` raises the count,
 * the worker posts the outcome back through the event loop, and there the count falls and `done`
 * runs. The count has no lock, so `submit` must be called on this object's thread.
 */
#include "accounts/hashingpool.h"

#include <QLoggingCategory>
#include <QRunnable>
#include <exception>

Q_LOGGING_CATEGORY(lcHashing, "tovana.service.hashing", QtWarningMsg)

HashingPool::HashingPool(int workers, int maxWaiting, QObject *parent)
    : QObject(parent)
    , m_capacity(std::max(1, workers) + std::max(0, maxWaiting))
{
    m_pool.setMaxThreadCount(std::max(1, workers));
    m_pool.setObjectName(QStringLiteral("HashingPool"));
}

HashingPool::~HashingPool()
{
    // Queued results addressed to this object are dropped with it; running
    // work must not outlive what it reads.
    m_pool.clear();
    m_pool.waitForDone();
}

bool HashingPool::submit(std::function<void()> work, std::function<void(bool ok)> done)
{
    // With 2 workers and 8 waiting places, the eleventh undelivered job is refused.
    if (m_inFlight >= m_capacity)
        return false;
    ++m_inFlight;
    m_pool.start(QRunnable::create([this, work = std::move(work), done = std::move(done)]() mutable {
        bool ok = true;
        try {
            work();
        } catch (const std::exception &error) {
            qCWarning(lcHashing) << "hashing failed:" << error.what();
            ok = false;
        }
        QMetaObject::invokeMethod(
            this,
            [this, ok, done = std::move(done)] {
                // Frees the place first, so `done` may submit again.
                --m_inFlight;
                done(ok);
            },
            Qt::QueuedConnection);
    }));
    return true;
}
