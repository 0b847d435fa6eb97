#include "message_center/homepagestate.h"

#include "api/apiclient.h"
#include "async/detachedtask.h"
#include "async/ownedcoroutine.h"
#include "logging/failuredescription.h"
#include "logging/logcategories.h"
#include "session/session.h"

// The message center's realtime stream: opened after the first load, its
// events handed to onMessage, and reopened 5 seconds after it fails or ends
// while the person is signed in, each time after a fresh load. A wake from
// suspend or a returning network reopens it at once: the old connection may
// be dead without having said so.

void HomePageState::componentComplete()
{
    if (m_systemResume) {
        connect(m_systemResume, &SystemResume::resumedFromSleep, this, &HomePageState::reconnectNow);
    }
    if (m_networkReachability) {
        connect(m_networkReachability, &NetworkReachability::backOnline, this, &HomePageState::reconnectNow);
    }
    startDetached(startRealtime(), "starting the message center");
}

QCoro::Task<> HomePageState::startRealtime()
{
    QPointer<HomePageState> self(this);
    const int generation = ++m_connectGeneration;
    co_await load();
    // The stream opens whether or not that load succeeded.
    if (self && generation == m_connectGeneration) {
        connectRealtime();
    }
}

QCoro::Task<> HomePageState::reconnect()
{
    QPointer<HomePageState> self(this);
    const int generation = ++m_connectGeneration;
    qCDebug(lcUi) << "Reconnecting the message stream";
    // Loading first picks up whatever arrived while the stream was down.
    co_await load();
    if (self && generation == m_connectGeneration && m_session && m_session->isSignedIn()) {
        connectRealtime();
    }
}

void HomePageState::reconnectNow()
{
    if (!m_session || !m_session->isSignedIn()) {
        return;
    }
    qCDebug(lcUi) << "Woken from suspend or back online: the message stream reconnects now";
    m_reconnectTimer.stop();
    startDetached(reconnect(), "reconnecting the message stream");
}

void HomePageState::connectRealtime()
{
    // A fresh stream makes a reconnect armed for the old one moot.
    m_reconnectTimer.stop();
    m_listener.reset();
    if (m_api) {
        m_listener = std::make_unique<OwnedCoroutine>(listen(m_api->messageEvents()));
    }
}

OwnedCoroutine HomePageState::listen(QCoro::AsyncGenerator<MessageEvent> events)
{
    // This frame belongs to m_listener and goes with the state, so it never
    // resumes after the state is gone: no guard is needed after its waits.
    try {
        for (auto event = co_await events.begin(); event != events.end(); co_await ++event) {
            onMessage(*event);
        }
        qCDebug(lcUi) << "The message stream ended";
    } catch (...) {
        qCDebug(lcUi).noquote() << "The message stream failed:" << describeFailure(std::current_exception());
    }
    scheduleReconnect();
}

void HomePageState::scheduleReconnect()
{
    if (!m_session || !m_session->isSignedIn()) {
        qCDebug(lcUi) << "Signed out: the message stream stays closed";
        return;
    }
    if (m_reconnectTimer.isActive()) {
        return;
    }
    qCDebug(lcUi) << "The message stream reconnects in" << reconnectDelay.count() << "s";
    m_reconnectTimer.start();
}
