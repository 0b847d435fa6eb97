list(APPEND TOVANA_CORE_SOURCES
    notifications/messagenotification.h notifications/messagenotification.cpp
    notifications/notificationservice.h notifications/notificationservice.cpp
)
