#pragma once

#include "api/message.h"

#include <QString>

// One message-related event pushed by the service on the realtime stream:
// a type beginning with "message." and the message it is about (for a
// deletion, only its id). `streamId` is the stream's last event id when it
// came (its own, or one an earlier event set); empty from a service that
// numbers no events.
struct MessageEvent {
    enum class Kind { Created, Read, Deleted, Other };

    QString type;
    Message message;
    QString streamId;

    [[nodiscard]] Kind kind() const
    {
        if (type == u"message.created") {
            return Kind::Created;
        }
        if (type == u"message.read") {
            return Kind::Read;
        }
        return type == u"message.deleted" ? Kind::Deleted : Kind::Other;
    }
};
