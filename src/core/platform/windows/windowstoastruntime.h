#pragma once

#include "platform/windows/windowstoastapi.h"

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

// An HSTRING holding its own copy of the text.
class RuntimeString
{
public:
    // Throws ToastFailure.
    explicit RuntimeString(const QString &text);
    ~RuntimeString();
    RuntimeString(const RuntimeString &) = delete;
    RuntimeString &operator=(const RuntimeString &) = delete;

    [[nodiscard]] HSTRING get() const { return m_string; }
    [[nodiscard]] static QString text(HSTRING string);

private:
    HSTRING m_string = nullptr;
};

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
    // `tag` and `group` name the toast among the application's: a toast
    // replaces the one with both.
    [[nodiscard]] virtual Microsoft::WRL::ComPtr<WindowsToastApi::IToastNotification> createToast(const QString &xml, const QString &tag, const QString &group)
        = 0;
    // The toasts in the notification centre, also those of earlier runs.
    [[nodiscard]] virtual Microsoft::WRL::ComPtr<WindowsToastApi::IToastNotificationHistory> history() = 0;
};

// Opens the runtime on the calling thread, which stays in a Windows Runtime
// apartment while the result lives. Throws ToastFailure.
[[nodiscard]] std::unique_ptr<ToastRuntime> openSystemToastRuntime();
