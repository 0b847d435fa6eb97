#pragma once

#include "platform/windows/windowstoastruntime.h"

#include <QString>
#include <QUuid>
#include <memory>
#include <objbase.h>

class ToastEventRelay;

// Serves the notifications' activator class while it lives (Windows' toast
// runtime makes one once toasts can be shown: no toast, no click). Windows calls it
// for a click on one of the client's toasts in the notification centre, also
// once the toast's own object is gone; for a click after the client has
// exited, Windows starts the command registered as the class's LocalServer32
// (activatorCommand), and the new process serves the class as it starts. Each
// click is reported through `relay` as an activation with the toast's payload.
class ToastActivator final : public ToastRuntime::ActivatorService
{
public:
    ToastActivator(const QUuid &classId, std::shared_ptr<ToastEventRelay> relay);
    ~ToastActivator() override;
    ToastActivator(const ToastActivator &) = delete;
    ToastActivator &operator=(const ToastActivator &) = delete;

    // False when COM refused the class object; the reason is logged.
    [[nodiscard]] bool isServing() const { return m_cookie != 0; }

    // The LocalServer32 command for `executable` (a path): Windows adds
    // -Embedding when it starts it for the class.
    [[nodiscard]] static QString activatorCommand(const QString &executable);

private:
    bool m_comEntered = false;
    DWORD m_cookie = 0;
};
