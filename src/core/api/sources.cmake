# The service's client: every call, the token refresh, the realtime stream,
# and the types its answers are read into once (Message, MessageEvent,
# MessagePage, Profile, ApplicationDescription, QuickAccountResult).
list(APPEND TOVANA_CORE_SOURCES
    api/apiexception.h
    api/transporterror.h
    api/servicecall.h api/servicecall.cpp
    api/messagequery.h
    api/apiclient.h api/apiclient.cpp
    api/clientgone.h
    api/messageid.h api/messageid.cpp
    api/message.h api/message.cpp
    api/messageevent.h
    api/streamposition.h api/streamposition.cpp
    api/profile.h api/profile.cpp
    api/applicationdescription.h
    api/eventstreamreader.h api/eventstreamreader.cpp
    api/messageeventstream.cpp
    api/apiendpoints.cpp
    api/messagepage.h
    api/quickaccountresult.h
    api/servicebaseurl.h api/servicebaseurl.cpp
)
