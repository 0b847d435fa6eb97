#pragma once

#include "platform/windowstoastapi.h"

#include <QString>
#include <QUuid>
#include <memory>
#include <wrl/client.h>

// A step of the toast machinery that Windows refused, with its answer.
struct ToastFailure {
    const char *step;
    HRESULT result;
};

// Throws ToastFailure when `result` is a failure.
void checkToastStep(HRESULT result, const char *step);
[[nodiscard]] QString describe(const ToastFailure &failure);

// Where toasts come from: Windows' runtime in the client, an in-process fake
// of the same interfaces in tests (Wine has no toasts).
class ToastEventRelay;

class ToastRuntime
{
public:
    // Whatever serves the activator class; it stops when this goes.
    class ActivatorService
    {
    public:
        virtual ~ActivatorService() = default;
    };

    virtual ~ToastRuntime() = default;

    // Serves the class `classId` that Windows calls for clicks in the
    // notification centre, reporting each through `relay`; null when it cannot.
    [[nodiscard]] virtual std::unique_ptr<ActivatorService> serveActivator(const QUuid &classId, std::shared_ptr<ToastEventRelay> relay) = 0;

    // Each throws ToastFailure.
    [[nodiscard]] virtual Microsoft::WRL::ComPtr<WindowsToastApi::IToastNotifier> createNotifier(const QString &applicationId) = 0;
    // `tag` names the toast among the application's: a toast replaces the one with its tag.
    [[nodiscard]] virtual Microsoft::WRL::ComPtr<WindowsToastApi::IToastNotification> createToast(const QString &xml, const QString &tag) = 0;
};

// Opens the runtime on the calling thread, which stays in a Windows Runtime
// apartment while the result lives. Throws ToastFailure.
[[nodiscard]] std::unique_ptr<ToastRuntime> openSystemToastRuntime();
