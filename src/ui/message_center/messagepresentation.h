#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// How a message record and the profile are shown: the texts and the level
// look that the list, the detail dialog and the frame share. Pure functions
// of the records, so every view shows a message the same way.

// The look of a message level: `key` picks the colour and icon in QML.
struct LevelVisual {
    QString key; // "success", "warning", "error" or "info"
    QString label;
};

// Exact, case-sensitive: only "success", "warning" and "error" have a look of
// their own; every other value, "info" included, or none, is the normal one.
[[nodiscard]] LevelVisual levelVisual(const QJsonObject &record);

// "created_at" as a short local text relative to `now`: "09:05" today,
// "3月7日" earlier this year, "2025/3/7" in another year, "" when it is absent
// or not an ISO date-time. A text without a zone is local time already.
[[nodiscard]] QString formatTime(const QJsonValue &createdAt, const QDateTime &now);

// The sender's name, trimmed, or "鸣啾啾通知" when there is none.
[[nodiscard]] QString sourceName(const QJsonObject &record);

// The signed-in person's name: the display name, else the e-mail's part
// before "@", else "鸣啾啾用户".
[[nodiscard]] QString displayName(const QJsonObject &profile);

// The avatar's one character: the first code point of the trimmed name (a
// character outside the basic plane taken whole), or "鸣" for no name.
[[nodiscard]] QString initial(const QString &name);

// Unread exactly when "read_at" is absent or null.
[[nodiscard]] bool isUnread(const QJsonObject &record);
