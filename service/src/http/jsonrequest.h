#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// Reading request bodies. Every failure is an ApiError 400 in Chinese that
// names the member, so a caller learns what to fix and the service never
// acts on a half-understood request.
namespace JsonRequest
{

[[nodiscard]] QJsonObject object(const QByteArray &body);
// Present and a string (possibly empty).
[[nodiscard]] QString requiredString(const QJsonObject &object, const QString &key);
// Absent or null gives nothing; any other non-string is an error.
[[nodiscard]] std::optional<QString> optionalString(const QJsonObject &object, const QString &key);

} // namespace JsonRequest
