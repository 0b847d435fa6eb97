# What every screen shares: the QML controls, the notice and where it may
# float, failure texts, the password rule and even line breaks.
list(APPEND TOVANA_UI_SOURCES
    controls/transientnotice.h controls/transientnotice.cpp
    controls/actionfailure.h controls/actionfailure.cpp
    controls/passwordrule.h
    controls/linebalancer.h controls/linebalancer.cpp
    controls/noticeplacement.h controls/noticeplacement.cpp
)
list(APPEND TOVANA_UI_QML
    controls/MaterialIcon.qml
    controls/LogoImage.qml
    controls/StyledText.qml
    controls/StateLayer.qml
    controls/SoftGlow.qml
    controls/ElevationShadow.qml
    controls/ButtonContent.qml
    controls/ButtonBase.qml
    controls/FilledButton.qml
    controls/OutlinedButton.qml
    controls/TextButton.qml
    controls/IconButton.qml
    controls/AppToolTip.qml
    controls/AppScrollBar.qml
    controls/InputSurface.qml
    controls/FilledTextField.qml
    controls/InlineNotice.qml
    controls/NoticeHost.qml
    controls/Spinner.qml
    controls/DialogFrame.qml
    controls/Divider.qml
    controls/SegmentOption.qml
    controls/SegmentedSwitch.qml
)
