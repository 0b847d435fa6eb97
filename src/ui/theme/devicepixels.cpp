/*
 * Rounds line widths to whole device pixels, one by one or across a copy of a theme.
 */
#include "theme/devicepixels.h"

#include <algorithm>
#include <cmath>

qreal snapToDevicePixels(qreal logical, qreal devicePixelRatio)
{
    if (logical <= 0) {
        return 0;
    }
    // 1 at 1.25 rounds to 1 and returns 0.8; 0.2 at 1.25 rounds to 0, is lifted to 1 and returns
    // 0.8 too.
    return std::max(std::round(logical * devicePixelRatio), qreal(1)) / devicePixelRatio;
}

AppTheme snappedToDevicePixels(AppTheme theme, qreal devicePixelRatio)
{
    const auto snap = [devicePixelRatio](qreal &width) { width = snapToDevicePixels(width, devicePixelRatio); };
    snap(theme.card.borderWidth);
    snap(theme.input.idleBorderWidth);
    snap(theme.input.focusBorderWidth);
    snap(theme.input.errorBorderWidth);
    snap(theme.filledButton.borderWidth);
    snap(theme.outlinedButton.borderWidth);
    snap(theme.textButton.borderWidth);
    snap(theme.interaction.focusRingWidth);
    snap(theme.interaction.focusRingGap);
    snap(theme.inlineNotice.borderWidth);
    snap(theme.divider.thickness);
    snap(theme.divider.space);
    return theme;
}
