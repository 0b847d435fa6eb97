#pragma once

#include <QDateTime>
#include <functional>

// Every expiry in the service reads time through this, so tests can move it.
using Clock = std::function<QDateTime()>;

inline Clock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

// Timestamps leave the service as ISO-8601 UTC with milliseconds, which also
// sorts correctly as text in the database.
inline QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}
