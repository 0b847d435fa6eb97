list(APPEND TOVANA_UI_SOURCES
    sign_in/authformvalidation.h sign_in/authformvalidation.cpp
    sign_in/authpagestate.h sign_in/authpagestate.cpp
)
list(APPEND TOVANA_UI_QML
    sign_in/AuthPage.qml
    sign_in/AuthFormPane.qml
    sign_in/BrandStory.qml
    sign_in/CompactBrand.qml
    sign_in/BrandTagline.qml
    sign_in/LogoTile.qml
    sign_in/FeaturePill.qml
    sign_in/OutlineCircle.qml
)
