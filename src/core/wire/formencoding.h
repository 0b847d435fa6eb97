#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

using FormParameters = QList<QPair<QString, QString>>;

// Splits a percent-encoded query in the form encoding: pairs joined by "&", the
// first "=" splits key from value, "+" is a space, escapes are UTF-8. A pair
// without "=" has the empty value; a pair that begins with "=" is skipped.
// Repeated keys keep the place of their first occurrence and their last value.
[[nodiscard]] FormParameters parseFormQuery(const QByteArray &encodedQuery);

// Writes parameters in the form encoding; a key with an empty value is written
// without "=".
[[nodiscard]] QByteArray writeFormQuery(const FormParameters &parameters);

// Sets `key` to `value`, in place when present, at the end otherwise.
void setFormParameter(FormParameters &parameters, const QString &key, const QString &value);
