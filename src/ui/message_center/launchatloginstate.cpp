/*
 * Keeps a cached copy of the system's start-at-login setting for QML. A change of services and an
 * attempted change of the switch both end in refresh(), which asks the system again; show() stores
 * the answer and signals only when it differs from the cache.
 */
#include "message_center/launchatloginstate.h"

#include "services/appservices.h"
#include "logging/logcategories.h"
#include "platform/launchatlogin.h"
#include "platform/storageerror.h"

using namespace Qt::StringLiterals;

void LaunchAtLoginState::setServices(AppServices *services)
{
    if (m_services == services) {
        return;
    }
    m_services = services;
    Q_EMIT servicesChanged();
    refresh();
}

bool LaunchAtLoginState::isAvailable() const
{
    return m_services && m_services->launchAtLogin;
}

void LaunchAtLoginState::refresh()
{
    // The availability test must come first: it covers both null pointers, and unavailable then
    // reads as off.
    show(isAvailable() && m_services->launchAtLogin->isEnabled());
}

void LaunchAtLoginState::setEnabled(bool enabled)
{
    if (!isAvailable()) {
        return;
    }
    try {
        m_services->launchAtLogin->setEnabled(enabled);
    } catch (const StorageError &error) {
        qCWarning(lcUi) << "starting with the session could not be" << (enabled ? "switched on:" : "switched off:") << error.what();
        Q_EMIT noticeRequested(u"无法更改开机启动设置"_s, true);
    }
    // What is true now, also after a refusal.
    refresh();
}

void LaunchAtLoginState::show(bool enabled)
{
    if (m_enabled != enabled) {
        m_enabled = enabled;
        Q_EMIT enabledChanged();
    }
}
