#pragma once

#include <QByteArray>
#include <QString>

// Secrets the service hands out (tokens, codes, keys) come from libsodium's
// CSPRNG and are kept in the database only as their SHA-256.
namespace SecureRandom
{

// `bytes` random bytes as unpadded base64url text.
[[nodiscard]] QString token(int bytes = 32);

// `count` random decimal digits; the first is never 0 so the number keeps its
// length wherever it is treated as a number.
[[nodiscard]] QString digits(int count);

[[nodiscard]] QString hex(int bytes);

// Lower-case hex SHA-256 of the text's UTF-8, the stored form of a token.
[[nodiscard]] QString tokenHash(const QString &token);

[[nodiscard]] QByteArray base64Url(const QByteArray &data);

// Comparison whose duration does not depend on where the texts differ.
[[nodiscard]] bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace SecureRandom
