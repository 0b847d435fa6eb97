list(APPEND TOVANA_UI_SOURCES
    authorization_pages/applicationrequeststate.h authorization_pages/applicationrequeststate.cpp
    authorization_pages/authorizationpagestate.h authorization_pages/authorizationpagestate.cpp
    authorization_pages/quickaccountpagestate.h authorization_pages/quickaccountpagestate.cpp
)
