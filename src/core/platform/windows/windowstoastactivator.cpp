/*
 * Serves a COM class object through which Windows hands over clicks on toasts. The constructor
 * enters an apartment and registers ActivatorFactory, which makes a new ActivationCallback for
 * each instance asked for. The callback passes the launch text to the shared ToastEventRelay,
 * which queues it to its receiver's thread. The destructor has to run on the constructing thread,
 * since COM is entered and left per thread.
 */
#include "platform/windows/windowstoastactivator.h"

#include "logging/logcategories.h"
#include "platform/windows/windowscomobject.h"
#include "platform/windows/windowstoastapi.h"
#include "platform/windows/windowstoastevents.h"

#include <QDir>
#include <wrl/client.h>

using namespace Qt::StringLiterals;
using Microsoft::WRL::ComPtr;
using WindowsToastApi::INotificationActivationCallback;
using WindowsToastApi::NOTIFICATION_USER_INPUT_DATA;

namespace
{
class ActivationCallback final : public WindowsComObject<INotificationActivationCallback>
{
public:
    explicit ActivationCallback(std::shared_ptr<ToastEventRelay> relay)
        : m_relay(std::move(relay))
    {
    }

    HRESULT STDMETHODCALLTYPE Activate(LPCWSTR /*appUserModelId*/, LPCWSTR invokedArgs, const NOTIFICATION_USER_INPUT_DATA * /*data*/, ULONG /*count*/) override
    {
        // The serial stays 0: a click arriving here identifies its toast only by the payload.
        ToastEvent event;
        event.kind = ToastEvent::Kind::Activated;
        event.payload = invokedArgs ? QString::fromWCharArray(invokedArgs) : QString();
        m_relay->report(event);
        return S_OK;
    }

private:
    const std::shared_ptr<ToastEventRelay> m_relay;
};

class ActivatorFactory final : public WindowsComObject<IClassFactory>
{
public:
    explicit ActivatorFactory(std::shared_ptr<ToastEventRelay> relay)
        : m_relay(std::move(relay))
    {
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID id, void **object) override
    {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        // This local reference goes on return, so the callback outlives the call only if
        // QueryInterface handed out another.
        const ComPtr<INotificationActivationCallback> callback(new ActivationCallback(m_relay));
        return callback->QueryInterface(id, object);
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL /*lock*/) override { return S_OK; }

private:
    const std::shared_ptr<ToastEventRelay> m_relay;
};
}

ToastActivator::ToastActivator(const QUuid &classId, std::shared_ptr<ToastEventRelay> relay)
{
    // Qt's windows platform has the GUI thread in an apartment already; the
    // offscreen one and a plain core application have not.
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE, for a thread already in such an apartment, counts as success and needs its own
    // CoUninitialize; RPC_E_CHANGED_MODE is a failure and must not be balanced.
    m_comEntered = SUCCEEDED(entered);
    const ComPtr<IClassFactory> factory(new ActivatorFactory(std::move(relay)));
    const HRESULT result = CoRegisterClassObject(classId, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
    if (FAILED(result)) {
        m_cookie = 0;
        qCWarning(lcNotifications) << "the toast activator cannot be served:" << Qt::hex << quint32(result);
    }
}

ToastActivator::~ToastActivator()
{
    // Revoked while COM is still entered; a zero cookie means nothing was registered.
    if (m_cookie != 0) {
        CoRevokeClassObject(m_cookie);
    }
    if (m_comEntered) {
        CoUninitialize();
    }
}

QString ToastActivator::activatorCommand(const QString &executable)
{
    return u"\"%1\" -ToastActivated"_s.arg(QDir::toNativeSeparators(executable));
}
