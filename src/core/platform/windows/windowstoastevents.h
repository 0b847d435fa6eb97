#pragma once

#include "platform/windows/windowstoastapi.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <wrl/client.h>

// What became of one shown toast, as its handlers report it. `serial` tells
// the toast from every other one shown in this run.
struct ToastEvent {
    enum class Kind { Activated, Dismissed, Failed };
    Kind kind = Kind::Activated;
    quint64 serial = 0;
    // Activated: what the toast is about.
    QString payload;
    // Failed: Windows' reason.
    HRESULT error = S_OK;
};

// Carries a toast's events to the object that showed it. Windows reports them
// on threads of its own choosing, possibly after that object is gone: the
// handlers share this with the object, which detaches it when it goes, and
// each event is queued to the object's thread.
class ToastEventRelay
{
public:
    ToastEventRelay(QObject *receiver, std::function<void(const ToastEvent &)> handle);

    // From the receiver's thread, before it goes.
    void detach();
    // From any thread.
    void report(const ToastEvent &event);

private:
    std::mutex m_mutex;
    QObject *m_receiver;
    const std::function<void(const ToastEvent &)> m_handle;
};

// The handlers of one toast's events, reporting them for the toast `serial`.
[[nodiscard]] Microsoft::WRL::ComPtr<WindowsToastApi::IToastActivatedHandler> makeToastActivatedHandler(std::shared_ptr<ToastEventRelay> relay, quint64 serial,
                                                                                                        QString payload);
[[nodiscard]] Microsoft::WRL::ComPtr<WindowsToastApi::IToastDismissedHandler> makeToastDismissedHandler(std::shared_ptr<ToastEventRelay> relay, quint64 serial);
[[nodiscard]] Microsoft::WRL::ComPtr<WindowsToastApi::IToastFailedHandler> makeToastFailedHandler(std::shared_ptr<ToastEventRelay> relay, quint64 serial);
