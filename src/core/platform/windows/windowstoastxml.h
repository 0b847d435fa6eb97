#pragma once

#include "platform/desktopnotifications.h"

#include <QString>

// The content of a toast as Windows reads it: the ToastGeneric template with
// the title and the body as its two lines of text and the payload as its
// launch argument. Senders outside the client write these texts, so every one
// is escaped and what XML cannot carry at all (most control characters, lone
// surrogates) is left out: Windows refuses a toast whose XML does not parse.
// Windows also refuses content over 5 KB (0x803E0115), and the service takes
// bodies of 64 KiB: the body is cut short with an ellipsis to fit (then the
// title, then the launch argument), so such a message still gets its toast.
[[nodiscard]] QString toastXml(const DesktopNotification &notification);

// The most bytes of toast content Windows takes.
inline constexpr qsizetype toastContentLimit = 5000;
