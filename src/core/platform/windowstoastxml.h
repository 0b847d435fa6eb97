#pragma once

#include "platform/desktopnotifications.h"

#include <QString>

// The content of a toast as Windows reads it: the ToastGeneric template with
// the title and the body as its two lines of text and the payload as its
// launch argument. Senders outside the client write these texts, so every one
// is escaped and what XML cannot carry at all (most control characters, lone
// surrogates) is left out: Windows refuses a toast whose XML does not parse.
[[nodiscard]] QString toastXml(const DesktopNotification &notification);
