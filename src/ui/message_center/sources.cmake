# The message center: the screen's state (HomePageState) over the inbox (rows,
# counters, paging, applied filters, arrival rules), the filter draft (the typed
# texts, the filter mark, the count sentence) and the live stream (open, reload,
# resume; events once each), the levels' one table, and the views.
list(APPEND TOVANA_UI_SOURCES
    message_center/messagelevels.h message_center/messagelevels.cpp
    message_center/messagepresentation.h message_center/messagepresentation.cpp
    message_center/messagelistmodel.h message_center/messagelistmodel.cpp
    message_center/inbox.h message_center/inbox.cpp
    message_center/filterdraft.h message_center/filterdraft.cpp
    message_center/arrivalgate.h message_center/arrivalgate.cpp
    message_center/livestream.h message_center/livestream.cpp
    message_center/homepagestate.h message_center/homepagestate.cpp
    message_center/launchatloginstate.h message_center/launchatloginstate.cpp
)
list(APPEND TOVANA_UI_SOURCES
    message_center/textlineheight.h message_center/textlineheight.cpp
)
# The views: the screen, its frame and sections, the list panel and the dialogs.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/MessageCenterLook.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
list(APPEND TOVANA_UI_QML
    message_center/MessageCenterLook.qml
    message_center/HomePage.qml
    message_center/HomeLayout.qml
    message_center/ConnectionError.qml
    message_center/SideBar.qml
    message_center/NavItem.qml
    message_center/SignOutMenu.qml
    message_center/PopupSurface.qml
    message_center/FocusReturn.qml
    message_center/Header.qml
    message_center/BottomNavigation.qml
    message_center/NavDestination.qml
    message_center/Logo.qml
    message_center/LiveDot.qml
    message_center/RefreshablePage.qml
    message_center/MessagesPage.qml
    message_center/MessageSummary.qml
    message_center/StatCard.qml
    message_center/AccountPage.qml
    message_center/AccountCard.qml
    message_center/AccountGuide.qml
    message_center/LaunchAtLoginCard.qml
    message_center/GuideStep.qml
    message_center/MessagePanel.qml
    message_center/MessageSearchBar.qml
    message_center/CompactSearchField.qml
    message_center/SourceField.qml
    message_center/LevelField.qml
    message_center/FilterSheet.qml
    message_center/MessageTile.qml
    message_center/MessageIcon.qml
    message_center/LevelVisual.qml
    message_center/EmptyMessages.qml
    message_center/MessageDialog.qml
    message_center/DeleteConfirmation.qml
)
