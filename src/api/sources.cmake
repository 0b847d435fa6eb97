list(APPEND TOVANA_SOURCES
    api/apiexception.h
    api/serviceerrors.h
    api/jsonmembers.h api/jsonmembers.cpp
    api/formencoding.h api/formencoding.cpp
    api/jsonread.h api/jsonread.cpp
    api/apiclient.h api/apiclient.cpp
    api/apiendpoints.cpp
    api/refreshflight.h
    api/messagepage.h
    api/quickaccountresult.h
    api/servicebaseurl.h api/servicebaseurl.cpp
)
