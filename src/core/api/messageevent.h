#pragma once

#include "api/message.h"

#include <QString>

// One message-related event pushed by the service on the realtime stream:
// a type beginning with "message." and the message it is about (for a
// deletion, at least its id). `streamId` is the stream's last event id when
// it came (its own, or one an earlier event set); empty from a service that
// numbers no events. Several events under one id are told apart by `part`,
// their order under it.
//
// A Position is no event but a mark: the service named where the stream
// stands in the account's events (`streamId`), as it does where a stream
// starts and where its catch-up ends.
struct MessageEvent {
    enum class Kind { Created, Read, Deleted, Other, Position };

    QString type;
    Message message;
    QString streamId;
    int part = 0;

    [[nodiscard]] Kind kind() const
    {
        if (type.isEmpty()) {
            return Kind::Position;
        }
        if (type == u"message.created") {
            return Kind::Created;
        }
        if (type == u"message.read") {
            return Kind::Read;
        }
        return type == u"message.deleted" ? Kind::Deleted : Kind::Other;
    }
};
