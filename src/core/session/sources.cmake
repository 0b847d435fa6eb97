list(APPEND TOVANA_CORE_SOURCES
    session/session.h session/session.cpp
    session/isotimestamp.h session/isotimestamp.cpp
)
list(APPEND TOVANA_CORE_SOURCES
    session/dailyrenewal.h session/dailyrenewal.cpp
)
list(APPEND TOVANA_CORE_SOURCES
    session/streamresumepoint.h session/streamresumepoint.cpp
)
list(APPEND TOVANA_CORE_SOURCES
    session/uninstallpreparation.h session/uninstallpreparation.cpp
)
