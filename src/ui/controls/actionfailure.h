#pragma once

#include <QString>

// For a failure of an action the person started that is not an ApiException
// (a malformed answer, a TLS failure, a keyring error): logs what happened
// under `action` and returns the plain sentence to show instead. Call it
// inside the catch block that caught the failure.
[[nodiscard]] QString unexpectedFailureNotice(const char *action);
