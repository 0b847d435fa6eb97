list(APPEND TOVANA_SOURCES
    auth_page/authformvalidation.h auth_page/authformvalidation.cpp
    auth_page/authpagestate.h auth_page/authpagestate.cpp
)
list(APPEND TOVANA_QML
    auth_page/AuthPage.qml
    auth_page/AuthFormPane.qml
    auth_page/BrandStory.qml
    auth_page/CompactBrand.qml
    auth_page/BrandTagline.qml
    auth_page/LogoTile.qml
    auth_page/FeaturePill.qml
    auth_page/OutlineCircle.qml
)
