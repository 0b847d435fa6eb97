#pragma once

#include <QJsonObject>
#include <QString>

// Strict readers for the members of a service answer: a member that is missing
// or of another JSON type throws ServiceFormatError.
[[nodiscard]] QJsonObject requireObject(const QJsonObject &object, const QString &key);
[[nodiscard]] QString requireString(const QJsonObject &object, const QString &key);
[[nodiscard]] QJsonArray requireArray(const QJsonObject &object, const QString &key);

// An integer member that may be missing or null, in which case `fallback` counts.
[[nodiscard]] int optionalInt(const QJsonObject &object, const QString &key, int fallback);
