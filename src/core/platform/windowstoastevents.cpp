#include "platform/windowstoastactivation.h"

#include "platform/desktopnotifications.h"

#include <QMetaObject>
#include <atomic>
#include <objidl.h>

using Microsoft::WRL::ComPtr;
using WindowsToastApi::IToastActivatedHandler;
using WindowsToastApi::IToastNotification;

ToastActivationRelay::ToastActivationRelay(DesktopNotifications *target)
    : m_target(target)
{
}

void ToastActivationRelay::detach()
{
    const std::lock_guard lock(m_mutex);
    m_target = nullptr;
}

void ToastActivationRelay::activate(const QString &payload)
{
    // Held while posting, so the target cannot go in between; a call still
    // queued when it goes is dropped with it.
    const std::lock_guard lock(m_mutex);
    if (m_target) {
        QMetaObject::invokeMethod(
            m_target, [target = m_target, payload] { Q_EMIT target->activated(payload, QString()); }, Qt::QueuedConnection);
    }
}

namespace
{
// Agile, with the free-threaded marshaler: Windows then calls it on its own
// threads instead of marshalling the call into the registering thread's
// apartment, for which it would need a proxy of this interface.
class ActivatedHandler final : public IToastActivatedHandler
{
public:
    ActivatedHandler(std::shared_ptr<ToastActivationRelay> relay, QString payload)
        : m_relay(std::move(relay))
        , m_payload(std::move(payload))
    {
        // Without it the handler still works, only through COM's marshalling.
        CoCreateFreeThreadedMarshaler(static_cast<IToastActivatedHandler *>(this), &m_marshaler);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **object) override
    {
        if (!object) {
            return E_POINTER;
        }
        if (id == __uuidof(IUnknown) || id == __uuidof(IToastActivatedHandler) || id == __uuidof(IAgileObject)) {
            *object = static_cast<IToastActivatedHandler *>(this);
            AddRef();
            return S_OK;
        }
        if (id == __uuidof(IMarshal) && m_marshaler) {
            return m_marshaler->QueryInterface(id, object);
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE Invoke(IToastNotification * /*sender*/, IInspectable * /*args*/) override
    {
        m_relay->activate(m_payload);
        return S_OK;
    }

private:
    ~ActivatedHandler() = default;

    std::atomic<ULONG> m_references = 0;
    ComPtr<IUnknown> m_marshaler;
    const std::shared_ptr<ToastActivationRelay> m_relay;
    const QString m_payload;
};
}

ComPtr<IToastActivatedHandler> makeToastActivatedHandler(std::shared_ptr<ToastActivationRelay> relay, QString payload)
{
    // Takes the first reference: MinGW's ComPtr::Attach adds one where Microsoft's does not.
    return ComPtr<IToastActivatedHandler>(new ActivatedHandler(std::move(relay), std::move(payload)));
}
