/*
 * Checks activation tokens and lends them to Qt through an environment variable, which the whole
 * process shares, for the length of one activation.
 */
#include "platform/activationtoken.h"

#include "logging/logcategories.h"

#include <QtGlobal>
#include <algorithm>

namespace ActivationToken
{
bool isWellFormed(QStringView token)
{
    return !token.isEmpty() && token.size() <= maxLength && std::ranges::all_of(token, [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

QString fromEnvironment()
{
    const QString token = qEnvironmentVariable(environmentVariable);
    // Having no token is normal and not logged; a malformed one is reported without its text.
    if (!token.isEmpty() && !isWellFormed(token)) {
        qCInfo(lcLinks) << "the activation token this start was given is malformed; it is not passed on";
        return {};
    }
    return token;
}

void activateWith(const QString &token, const std::function<void()> &activate)
{
    if (token.isEmpty()) {
        activate();
        return;
    }
    // Latin-1 loses nothing here as long as the token is well-formed, hence ASCII.
    qputenv(environmentVariable, token.toLatin1());
    activate();
    // Taken by Qt when the compositor offers activation; otherwise still there.
    qunsetenv(environmentVariable);
}
}
