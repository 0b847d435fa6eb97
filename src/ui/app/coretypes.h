#pragma once

#include "api/apiclient.h"
#include "authorization/authorizationrequest.h"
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

struct AuthorizationRequestForeign {
    Q_GADGET
    QML_FOREIGN(AuthorizationRequest)
    QML_VALUE_TYPE(authorizationRequest)
};
