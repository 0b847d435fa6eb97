#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The stored form of the last renewal time: UTC, milliseconds, trailing "Z",
// e.g. "2026-12-16T01:02:03.004Z".
[[nodiscard]] QString formatIsoTimestamp(const QDateTime &moment);

// Reads a stored renewal time. Accepts what older versions wrote too: any
// number of fraction digits, "Z", a numeric offset, or no zone (local time).
[[nodiscard]] std::optional<QDateTime> parseIsoTimestamp(const QString &text);
