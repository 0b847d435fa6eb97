list(APPEND TOVANA_SOURCES
    common/detachedtask.h
)
