list(APPEND TOVANA_SOURCES
    app_theme/colorscheme.h
    app_theme/typescale.h
    app_theme/componentlooks.h
    app_theme/apptheme.h app_theme/apptheme.cpp
    app_theme/iconfont.h app_theme/iconfont.cpp
    app_theme/theme.h app_theme/theme.cpp
)

# The shipped images, made by scripts/render-assets.sh from assets/logo.svg.
# QML finds them under qrc:/qt/qml/Tovana/assets/.
foreach(asset logo.png tray_icon.ico)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/assets/${asset} PROPERTIES QT_RESOURCE_ALIAS assets/${asset})
    list(APPEND TOVANA_RESOURCES ${PROJECT_SOURCE_DIR}/assets/${asset})
endforeach()
