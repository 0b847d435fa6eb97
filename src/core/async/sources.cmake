# Coroutine plumbing: detached tasks, a wait that may go with its coroutine,
# and an outcome shared by the waiters of work that runs apart.
list(APPEND TOVANA_CORE_SOURCES
    async/detachedtask.h async/detachedtask.cpp
    async/signalwakeup.h
    async/pendingoutcome.h
    async/ownedcoroutine.h
)
