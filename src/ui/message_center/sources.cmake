list(APPEND TOVANA_UI_SOURCES
    message_center/messagepresentation.h message_center/messagepresentation.cpp
    message_center/messagelistmodel.h message_center/messagelistmodel.cpp
    message_center/homepagestate.h message_center/homepagestate.cpp message_center/homepagerealtime.cpp
)
