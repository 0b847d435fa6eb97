#pragma once

#include "platform/windowstoastapi.h"

#include <QString>
#include <memory>
#include <mutex>
#include <wrl/client.h>

class DesktopNotifications;

// Carries clicks on toasts to the notifications object that raised them.
// Windows reports a click on a thread of its own choosing, possibly after that
// object is gone: the toasts' handlers share this with the object, which
// detaches it when it goes, and the click is queued to the object's thread.
class ToastActivationRelay
{
public:
    explicit ToastActivationRelay(DesktopNotifications *target);

    // From the target's thread, before it goes.
    void detach();
    // From any thread.
    void activate(const QString &payload);

private:
    std::mutex m_mutex;
    DesktopNotifications *m_target;
};

// The handler of one toast's Activated event, reporting `payload`.
[[nodiscard]] Microsoft::WRL::ComPtr<WindowsToastApi::IToastActivatedHandler> makeToastActivatedHandler(std::shared_ptr<ToastActivationRelay> relay,
                                                                                                        QString payload);
