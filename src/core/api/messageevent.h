#pragma once

#include <QJsonObject>
#include <QString>

// One message-related event pushed by the service on the realtime stream:
// a type beginning with "message." and the payload object as it was sent.
// `streamId` is the stream's last event id when it came (its own, or one an
// earlier event set); empty from a service that numbers no events.
struct MessageEvent {
    QString type;
    QJsonObject data;
    QString streamId;
};
