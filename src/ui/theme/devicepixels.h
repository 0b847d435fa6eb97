#pragma once

#include "theme/apptheme.h"

#include <QtGlobal>

// Lines in whole device pixels. At 125 % a 1 px border is 1.25 device
// pixels, which the rasteriser draws one or two pixels wide depending on
// where it falls, so the same border looks different from control to
// control; a width of whole device pixels covers the same count anywhere.

// `logical` pixels rounded to whole device pixels, at least one unless
// there is no line at all; in logical pixels again.
[[nodiscard]] qreal snapToDevicePixels(qreal logical, qreal devicePixelRatio);

// `theme` with every border, the focus ring and the ring's distance from its
// control in whole device pixels: a gap of 2.5 device pixels (2 px at 125 %)
// ends inside a pixel, and the antialiased ring's edge blurs toward the control.
[[nodiscard]] AppTheme snappedToDevicePixels(AppTheme theme, qreal devicePixelRatio);
