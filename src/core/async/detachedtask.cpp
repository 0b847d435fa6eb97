/*
 * Runs a task inside a wrapper coroutine whose frame owns it and logs what it throws.
 */
#include "async/detachedtask.h"

#include "logging/failuredescription.h"
#include "logging/logcategories.h"

namespace
{
QCoro::Task<> runDetached(QCoro::Task<> running, const char *what)
{
    try {
        co_await std::move(running);
    } catch (...) {
        qCWarning(lcTasks).noquote() << what << "failed:" << describeFailure(std::current_exception());
    }
}
}

// Only the pointer `what` is kept, so its text must outlive the task.
void startDetached(QCoro::Task<> task, const char *what)
{
    runDetached(std::move(task), what);
}
