#pragma once

#include "theme/colorscheme.h"
#include "theme/componentlooks.h"
#include "theme/typescale.h"

#include <QStringList>

// The application's single visual theme: light, around a deep teal-green
// primary. There is no dark variant and nothing changes it at run time.
struct AppTheme {
    ColorScheme colors;
    TypeScale type;
    CardLook card;
    InputLook input;
    ButtonLook filledButton;
    ButtonLook outlinedButton;
    ButtonLook textButton;
    IconButtonLook iconButton;
    InteractionLook interaction;
    SegmentedSwitchLook segmentedSwitch;
    InlineNoticeLook inlineNotice;
    DialogLook dialog;
    NoticeLook notice;
    TooltipLook tooltip;
    DividerLook divider;
    NavigationBarLook navigationBar;
    WindowLook window;
    // The families of every text: the brand face, then the CJK faces, one of
    // which is installed where the brand face is not, so Chinese never falls
    // to boxes.
    QStringList fontFamilies;
    // The family of the Material icon font; icons are its ligatures ("visibility").
    QString iconFamily;
    QString outlinedIconFamily;
};

// Builds the theme; the same value on every call.
[[nodiscard]] AppTheme buildAppTheme();
// Its colours alone, which need no fonts.
[[nodiscard]] ColorScheme buildColorScheme();
