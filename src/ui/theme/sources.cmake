list(APPEND TOVANA_UI_SOURCES
    theme/colorscheme.h
    theme/typescale.h
    theme/componentlooks.h
    theme/apptheme.h theme/apptheme.cpp
    theme/devicepixels.h theme/devicepixels.cpp
    theme/iconfont.h theme/iconfont.cpp
    theme/theme.h theme/theme.cpp
    theme/logoimageprovider.h theme/logoimageprovider.cpp
)
