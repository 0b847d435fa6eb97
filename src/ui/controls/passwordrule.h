#pragma once

#include <QString>

// The length every password typed into the client must have, as the service
// requires it, and what the field says when one is shorter. The password is
// never trimmed.
inline constexpr qsizetype minimumPasswordLength = 8;

[[nodiscard]] inline QString passwordProblem(const QString &password)
{
    return password.size() < minimumPasswordLength ? QStringLiteral("密码至少 8 位") : QString();
}
