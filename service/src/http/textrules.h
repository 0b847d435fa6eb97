#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// What the service accepts as text from outside: valid UTF-8 that decodes to
// whole characters, without NUL and without control characters other than
// tab and line breaks. Anything else would be stored as something the
// sender did not write, or cut short by whatever reads it later.
namespace TextRules
{

// The text, or nothing when the bytes are not valid UTF-8.
[[nodiscard]] std::optional<QString> strictUtf8(QByteArrayView bytes);
// No unpaired surrogate, no NUL, no control character but tab, CR and LF.
[[nodiscard]] bool isClean(QStringView text);

} // namespace TextRules
