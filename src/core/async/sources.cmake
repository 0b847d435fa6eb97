list(APPEND TOVANA_CORE_SOURCES
    async/detachedtask.h async/detachedtask.cpp
    async/signalwakeup.h
    async/pendingoutcome.h
    async/ownedcoroutine.h
)
