list(APPEND TOVANA_CORE_SOURCES
    wire/serviceformaterror.h
    wire/jsonmembers.h wire/jsonmembers.cpp
    wire/formencoding.h wire/formencoding.cpp
    wire/jsonread.h wire/jsonread.cpp
)
