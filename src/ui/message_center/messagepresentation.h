#pragma once

#include "api/message.h"

#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How a message's time is shown, the same in every view.

// "created_at" as a short local text relative to `now`: "09:05" today,
// "3月7日" earlier this year, "2025/3/7" in another year, "" when it is absent
// or not an ISO date-time. A text without a zone is local time already.
[[nodiscard]] QString formatTime(const QJsonValue &createdAt, const QDateTime &now);
// formatTime() of the message's "created_at", relative to now.
[[nodiscard]] QString timeText(const Message &message);

// What QML shows of a message beyond its own properties.
class MessagePresentation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE [[nodiscard]] QString timeText(const Message &message) const { return ::timeText(message); }
};
