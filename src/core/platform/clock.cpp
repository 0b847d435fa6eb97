/*
 * Reads the system's current date and time as local time.
 */
#include "platform/clock.h"

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
