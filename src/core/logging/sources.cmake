list(APPEND TOVANA_CORE_SOURCES
    logging/logcategories.h logging/logcategories.cpp
    logging/failuredescription.h logging/failuredescription.cpp
    logging/loglineformat.h logging/loglineformat.cpp
    logging/rotatinglogfile.h logging/rotatinglogfile.cpp
    logging/filelog.h logging/filelog.cpp
)
