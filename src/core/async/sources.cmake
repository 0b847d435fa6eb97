list(APPEND TOVANA_CORE_SOURCES
    async/detachedtask.h
    async/signalwakeup.h
)
