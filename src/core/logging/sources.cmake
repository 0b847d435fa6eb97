list(APPEND TOVANA_CORE_SOURCES
    logging/logcategories.h logging/logcategories.cpp
    logging/failuredescription.h logging/failuredescription.cpp
)
