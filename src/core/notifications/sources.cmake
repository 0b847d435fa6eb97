list(APPEND TOVANA_CORE_SOURCES
    notifications/notificationservice.h notifications/notificationservice.cpp
)
