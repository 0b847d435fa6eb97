#pragma once

#include "platform/networkreachability.h"

#include <QNetworkInformation>

// Reads the network's return from the backend's successive states: online
// after a known state that was not (offline, or only a local network or a
// site). "Unknown" is no news, so an unknown start followed by online is no
// return, and neither is online, unknown, online.
class ReachabilityHistory
{
public:
    // Takes the next state; true when it is the network coming back.
    [[nodiscard]] bool cameBack(QNetworkInformation::Reachability reachability);

private:
    QNetworkInformation::Reachability m_lastKnown = QNetworkInformation::Reachability::Unknown;
};

// The network's state from Qt's default network-information backend, loaded
// by watch(). Where the system offers none, it never reports the network back.
class SystemNetworkReachability final : public NetworkReachability
{
    Q_OBJECT

public:
    using NetworkReachability::NetworkReachability;

    void watch() override;

private:
    void take(QNetworkInformation::Reachability reachability);

    ReachabilityHistory m_history;
    bool m_watching = false;
};
