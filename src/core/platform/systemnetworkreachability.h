#pragma once

#include "platform/networkreachability.h"

#include <QNetworkInformation>

// The network's state from Qt's default network-information backend. Where
// the system offers none, it never reports the network back.
class SystemNetworkReachability final : public NetworkReachability
{
    Q_OBJECT

public:
    explicit SystemNetworkReachability(QObject *parent = nullptr);

private:
    void take(QNetworkInformation::Reachability reachability);

    // The last state the backend knew; "unknown" between two known states is
    // no news, and an unknown start followed by online is no return.
    QNetworkInformation::Reachability m_lastKnown = QNetworkInformation::Reachability::Unknown;
};
