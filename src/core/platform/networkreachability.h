#pragma once

#include <QObject>

// Tells when the network comes back: the system reports it online again after
// it had known it to be offline or only locally connected. Connections made
// before may have died with the old network.
class NetworkReachability : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void backOnline();
};
