# What the screens work with, below all of them: the services start-up hands
# every screen, and the core's types made known to QML.
list(APPEND TOVANA_UI_SOURCES
    services/appservices.h
    services/coretypes.h
)
