/*
 * Makes the one shared probe on the first call to instance().
 */
#include "app/screenprobe.h"

ScreenProbe &ScreenProbe::instance()
{
    static ScreenProbe probe;
    return probe;
}
