#pragma once

#include "api/message.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// How a message's time and its detail dialog are shown. Pure functions, so
// every view shows a message the same way.

// "created_at" as a short local text relative to `now`: "09:05" today,
// "3月7日" earlier this year, "2025/3/7" in another year, "" when it is absent
// or not an ISO date-time. A text without a zone is local time already.
[[nodiscard]] QString formatTime(const QJsonValue &createdAt, const QDateTime &now);

// What the detail dialog shows of a message: id, title, body, level,
// levelLabel, sourceName and timeText (relative to now).
[[nodiscard]] QVariantMap dialogFields(const Message &message);
