#pragma once

#include <QString>
#include <exception>

// What a screen says when something the person started failed: an
// ApiException's own text, and for any other failure (a malformed answer, a
// TLS failure, a keyring error) one plain sentence.
[[nodiscard]] QString failureText(const std::exception_ptr &failure);

// The same for the failure being handled, inside the catch block that caught
// it; a failure that is not an ApiException is logged under `action` first.
[[nodiscard]] QString failureNotice(const char *action);
