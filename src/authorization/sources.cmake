list(APPEND TOVANA_SOURCES
    authorization/authorizationrequest.h authorization/authorizationrequest.cpp
)
