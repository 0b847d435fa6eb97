list(APPEND TOVANA_UI_SOURCES
    authorization_pages/applicationrequeststate.h authorization_pages/applicationrequeststate.cpp
    authorization_pages/authorizationpagestate.h authorization_pages/authorizationpagestate.cpp
    authorization_pages/quickaccountpagestate.h authorization_pages/quickaccountpagestate.cpp
)
list(APPEND TOVANA_UI_QML
    authorization_pages/AuthorizationPage.qml
    authorization_pages/QuickAccountPage.qml
    authorization_pages/RequestPageFrame.qml
    authorization_pages/AuthorizationCard.qml
    authorization_pages/RequestHeader.qml
    authorization_pages/RequestError.qml
    authorization_pages/LoadingArea.qml
    authorization_pages/ButtonPair.qml
    authorization_pages/BusyIconContent.qml
    authorization_pages/TintedPanel.qml
    authorization_pages/AccountShareBox.qml
    authorization_pages/PrivacyNote.qml
    authorization_pages/SecurityNote.qml
    authorization_pages/IdentityRow.qml
)
