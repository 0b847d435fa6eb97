#pragma once

#include <QJsonObject>
#include <QString>

// One message-related event pushed by the service on the realtime stream:
// a type beginning with "message." and the payload object as it was sent.
struct MessageEvent {
    QString type;
    QJsonObject data;
};
