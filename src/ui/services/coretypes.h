/*
 * Registers nine core types with QML from the outside: each struct here holds no data, only
 * macros, and QML_FOREIGN redirects them to the real type. The seven services become named types
 * that QML can use for properties but cannot instantiate; an attempt fails with the quoted reason.
 * The last two are registered as value types instead, since screens handle them as plain data.
 */
#pragma once

#include "api/apiclient.h"
#include "api/message.h"
#include "authorization/authorizationrequest.h"
#include "notifications/notificationservice.h"
#include "platform/clipboard.h"
#include "platform/networkreachability.h"
#include "platform/systemresume.h"
#include "platform/urllauncher.h"
#include "session/session.h"

#include <QtQml/qqml.h>

// The core library knows nothing of QML; these make its types known to the
// screens, which only read them and pass them on.

struct ApiClientForeign {
    Q_GADGET
    QML_FOREIGN(ApiClient)
    QML_NAMED_ELEMENT(ApiClient)
    QML_UNCREATABLE("The application makes the one service client")
};

struct SessionForeign {
    Q_GADGET
    QML_FOREIGN(Session)
    QML_NAMED_ELEMENT(Session)
    QML_UNCREATABLE("The session is loaded at start-up")
};

struct NotificationServiceForeign {
    Q_GADGET
    QML_FOREIGN(NotificationService)
    QML_NAMED_ELEMENT(NotificationService)
    QML_UNCREATABLE("The application makes the one notification service")
};

struct ClipboardForeign {
    Q_GADGET
    QML_FOREIGN(Clipboard)
    QML_NAMED_ELEMENT(Clipboard)
    QML_UNCREATABLE("The application hands over the system clipboard")
};

struct UrlLauncherForeign {
    Q_GADGET
    QML_FOREIGN(UrlLauncher)
    QML_NAMED_ELEMENT(UrlLauncher)
    QML_UNCREATABLE("The application hands over the system's URL handler")
};

struct SystemResumeForeign {
    Q_GADGET
    QML_FOREIGN(SystemResume)
    QML_NAMED_ELEMENT(SystemResume)
    QML_UNCREATABLE("The application hands over the system's wake-ups")
};

struct NetworkReachabilityForeign {
    Q_GADGET
    QML_FOREIGN(NetworkReachability)
    QML_NAMED_ELEMENT(NetworkReachability)
    QML_UNCREATABLE("The application hands over the system's network state")
};

// QML copies a value type on assignment rather than sharing one object, so no uncreatable reason
// is given. Value type names must begin in lower case, hence authorizationRequest beside the class
// AuthorizationRequest.
struct AuthorizationRequestForeign {
    Q_GADGET
    QML_FOREIGN(AuthorizationRequest)
    QML_VALUE_TYPE(authorizationRequest)
};

struct MessageForeign {
    Q_GADGET
    QML_FOREIGN(Message)
    QML_VALUE_TYPE(message)
};
