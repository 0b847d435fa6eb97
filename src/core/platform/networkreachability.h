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

    // Starts following the system's network state; nothing is reported before,
    // and later calls change nothing. Apart from construction because reaching
    // the system's network state costs start-up time the first screen need not wait for.
    virtual void watch() = 0;

Q_SIGNALS:
    void backOnline();
};
