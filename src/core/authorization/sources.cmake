list(APPEND TOVANA_CORE_SOURCES
    authorization/authorizationrequest.h authorization/authorizationrequest.cpp
)
list(APPEND TOVANA_CORE_SOURCES
    authorization/openexternaluri.h authorization/openexternaluri.cpp
)
