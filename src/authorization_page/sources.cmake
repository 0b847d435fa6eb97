list(APPEND TOVANA_SOURCES
    authorization_page/openexternaluri.h authorization_page/openexternaluri.cpp
)
