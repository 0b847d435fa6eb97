#pragma once

#include <QObject>

// Tells when the machine wakes from suspend. Connections made before the sleep
// may be dead without anyone having noticed, so whatever holds one open
// reconnects then.
class SystemResume : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void resumedFromSleep();
};
