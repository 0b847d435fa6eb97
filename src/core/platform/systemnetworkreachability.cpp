/*
 * Reduces the backend's states to one signal: watch() passes the current state and then each
 * change to take(), and the history decides which is a return.
 */
#include "platform/systemnetworkreachability.h"

#include "logging/logcategories.h"

bool ReachabilityHistory::cameBack(QNetworkInformation::Reachability reachability)
{
    using Reachability = QNetworkInformation::Reachability;
    if (reachability == Reachability::Unknown) {
        return false;
    }
    // Offline, Unknown, Online still counts as a return, because Unknown never replaces the stored
    // Offline.
    const bool wasOffline = m_lastKnown != Reachability::Unknown && m_lastKnown != Reachability::Online;
    m_lastKnown = reachability;
    return reachability == Reachability::Online && wasOffline;
}

void SystemNetworkReachability::watch()
{
    if (m_watching) {
        return;
    }
    m_watching = true;
    if (!QNetworkInformation::loadDefaultBackend()) {
        qCDebug(lcShell) << "No network information backend: a returning network goes unnoticed";
        return;
    }
    QNetworkInformation *information = QNetworkInformation::instance();
    // The starting state goes in first, so that a client started offline notices its first Online.
    take(information->reachability());
    connect(information, &QNetworkInformation::reachabilityChanged, this, &SystemNetworkReachability::take);
}

void SystemNetworkReachability::take(QNetworkInformation::Reachability reachability)
{
    if (m_history.cameBack(reachability)) {
        qCDebug(lcShell) << "The network is back online";
        Q_EMIT backOnline();
    }
}
