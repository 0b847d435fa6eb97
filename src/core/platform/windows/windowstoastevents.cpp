#include "platform/windows/windowstoastevents.h"

#include "platform/windows/windowscomobject.h"

#include <QMetaObject>
#include <objidl.h>

using Microsoft::WRL::ComPtr;
using namespace WindowsToastApi;

ToastEventRelay::ToastEventRelay(QObject *receiver, std::function<void(const ToastEvent &)> handle)
    : m_receiver(receiver)
    , m_handle(std::move(handle))
{
}

void ToastEventRelay::detach()
{
    const std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

void ToastEventRelay::report(const ToastEvent &event)
{
    // Held while posting, so the receiver cannot go in between; a call still
    // queued when it goes is dropped with it.
    const std::lock_guard lock(m_mutex);
    if (m_receiver) {
        QMetaObject::invokeMethod(
            m_receiver, [handle = m_handle, event] { handle(event); }, Qt::QueuedConnection);
    }
}

namespace
{
// What each event's arguments add to its report: only a failure's reason matters.
void complete(ToastEvent & /*event*/, IInspectable * /*args*/)
{
}

void complete(ToastEvent &event, IToastFailedEventArgs *args)
{
    HRESULT error = E_FAIL;
    if (args && SUCCEEDED(args->get_ErrorCode(&error))) {
        event.error = error;
    } else {
        event.error = E_FAIL;
    }
}

// Agile, with the free-threaded marshaler: Windows then calls it on its own
// threads instead of marshalling the call into the registering thread's
// apartment, for which it would need a proxy of this interface.
template<typename Handler, typename Args>
class EventHandler final : public WindowsComObject<Handler>
{
public:
    EventHandler(std::shared_ptr<ToastEventRelay> relay, ToastEvent event)
        : m_relay(std::move(relay))
        , m_event(std::move(event))
    {
        // Without it the handler still works, only through COM's marshalling.
        CoCreateFreeThreadedMarshaler(static_cast<Handler *>(this), &m_marshaler);
    }

    HRESULT STDMETHODCALLTYPE Invoke(IToastNotification * /*sender*/, Args *args) override
    {
        ToastEvent event = m_event;
        complete(event, args);
        m_relay->report(event);
        return S_OK;
    }

private:
    ~EventHandler() override = default;

    HRESULT queryMore(REFIID id, void **object) override
    {
        if (id == __uuidof(IAgileObject)) {
            *object = static_cast<Handler *>(this);
            this->AddRef();
            return S_OK;
        }
        if (id == __uuidof(IMarshal) && m_marshaler) {
            return m_marshaler->QueryInterface(id, object);
        }
        return E_NOINTERFACE;
    }

    ComPtr<IUnknown> m_marshaler;
    const std::shared_ptr<ToastEventRelay> m_relay;
    const ToastEvent m_event;
};

template<typename Handler, typename Args>
ComPtr<Handler> makeHandler(std::shared_ptr<ToastEventRelay> relay, ToastEvent event)
{
    // Takes the first reference: MinGW's ComPtr::Attach adds one where Microsoft's does not.
    return ComPtr<Handler>(new EventHandler<Handler, Args>(std::move(relay), std::move(event)));
}
}

ComPtr<IToastActivatedHandler> makeToastActivatedHandler(std::shared_ptr<ToastEventRelay> relay, quint64 serial, QString payload)
{
    ToastEvent event;
    event.kind = ToastEvent::Kind::Activated;
    event.serial = serial;
    event.payload = std::move(payload);
    return makeHandler<IToastActivatedHandler, IInspectable>(std::move(relay), std::move(event));
}

ComPtr<IToastDismissedHandler> makeToastDismissedHandler(std::shared_ptr<ToastEventRelay> relay, quint64 serial)
{
    ToastEvent event;
    event.kind = ToastEvent::Kind::Dismissed;
    event.serial = serial;
    return makeHandler<IToastDismissedHandler, IToastDismissedEventArgs>(std::move(relay), std::move(event));
}

ComPtr<IToastFailedHandler> makeToastFailedHandler(std::shared_ptr<ToastEventRelay> relay, quint64 serial)
{
    ToastEvent event;
    event.kind = ToastEvent::Kind::Failed;
    event.serial = serial;
    return makeHandler<IToastFailedHandler, IToastFailedEventArgs>(std::move(relay), std::move(event));
}
