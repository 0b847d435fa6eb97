list(APPEND TOVANA_SOURCES
    session/session.h session/session.cpp
    session/isotimestamp.h session/isotimestamp.cpp
)
