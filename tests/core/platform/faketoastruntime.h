/*
 * Lets client code written against ToastRuntime run without Windows showing anything. A test fills
 * a World and gives it to Runtime, whose factory methods hand out Notifier, History and Toast
 * objects that take their answers from that shared World and log into it. Control flows back when
 * the test calls activate(), dismiss() or fail() on a Toast, which invokes the client's handlers
 * on a short-lived thread and returns after they are done. Lifetimes follow COM reference
 * counting; World::created holds a reference to each toast, which keeps the raw pointers in
 * World::shown valid.
 */
#pragma once

// An in-process stand-in for Windows' toast machinery, built on the same
// interface declarations the client calls: a notifier whose setting and whose
// answer to Show a test chooses, and toasts that keep their handlers so the
// test can raise their events as Windows would, from a thread of its own.

#include "platform/windows/windowstoastevents.h"
#include "platform/windows/windowstoastruntime.h"

#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace FakeToasts
{
using Microsoft::WRL::ComPtr;
using namespace WindowsToastApi;

// IUnknown and IInspectable for a fake implementing `Interfaces`.
template<typename... Interfaces>
class ComObject : public Interfaces...
{
public:
    // Clears the result, tries the base identities and then each listed interface, and hands out a
    // new reference on success. A Toast asked for IToastNotification2, for instance, gets the
    // address of its second base.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **object) override
    {
        *object = nullptr;
        // Each interface brings its own IUnknown base, and COM wants the same IUnknown pointer
        // from any query on one object, so the path through the first interface is fixed.
        if (id == __uuidof(IUnknown) || id == __uuidof(IInspectable)) {
            *object = static_cast<IUnknown *>(static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>> *>(this));
        }
        ((id == __uuidof(Interfaces) ? void(*object = static_cast<Interfaces *>(this)) : void()), ...);
        if (!*object) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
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
    HRESULT STDMETHODCALLTYPE GetIids(ULONG *, IID **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel *) override { return E_NOTIMPL; }

protected:
    // Virtual, so that the delete in Release() destroys the concrete fake with its members.
    virtual ~ComObject() = default;

private:
    // Starts at zero, so a new object belongs in a ComPtr at once, which takes the first
    // reference. Atomic, as handlers run on another thread and may take or drop references there.
    std::atomic<ULONG> m_references = 0;
};

class FailedArgs final : public ComObject<IToastFailedEventArgs>
{
public:
    explicit FailedArgs(HRESULT error)
        : m_error(error)
    {
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT *value) override
    {
        *value = m_error;
        return S_OK;
    }

private:
    HRESULT m_error;
};

class DismissedArgs final : public ComObject<IToastDismissedEventArgs>
{
public:
    HRESULT STDMETHODCALLTYPE get_Reason(INT32 *value) override
    {
        *value = 0; // UserCanceled
        return S_OK;
    }
};

class Toast final : public ComObject<IToastNotification, IToastNotification2>
{
public:
    Toast(QString xml, QString tag, QString group)
        : xml(std::move(xml))
        , tag(std::move(tag))
        , group(std::move(group))
    {
    }

    const QString xml;
    const QString tag;
    const QString group;

    // How many handlers the client has not removed.
    [[nodiscard]] size_t handlerCount() const { return m_activated.size() + m_dismissed.size() + m_failed.size(); }

    // Raise the event as Windows does: on a thread that is not the client's.
    void activate()
    {
        // The cast gives fire() an argument type to deduce; a bare nullptr would not compile.
        // Handlers therefore see null activation arguments.
        onWindowsThread([&] { fire(m_activated, static_cast<IInspectable *>(nullptr)); });
    }
    void dismiss()
    {
        // Holds the arguments until the thread is joined; a handler that wants them longer must
        // take its own reference.
        const ComPtr<IToastDismissedEventArgs> args(new DismissedArgs);
        onWindowsThread([&] { fire(m_dismissed, args.Get()); });
    }
    void fail(HRESULT error)
    {
        const ComPtr<IToastFailedEventArgs> args(new FailedArgs(error));
        onWindowsThread([&] { fire(m_failed, args.Get()); });
    }

    HRESULT STDMETHODCALLTYPE add_Activated(IToastActivatedHandler *handler, EventRegistrationToken *token) override
    {
        return add(m_activated, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_Activated(EventRegistrationToken token) override { return remove(m_activated, token); }
    HRESULT STDMETHODCALLTYPE add_Dismissed(IToastDismissedHandler *handler, EventRegistrationToken *token) override
    {
        return add(m_dismissed, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_Dismissed(EventRegistrationToken token) override { return remove(m_dismissed, token); }
    HRESULT STDMETHODCALLTYPE add_Failed(IToastFailedHandler *handler, EventRegistrationToken *token) override { return add(m_failed, handler, token); }
    HRESULT STDMETHODCALLTYPE remove_Failed(EventRegistrationToken token) override { return remove(m_failed, token); }

    HRESULT STDMETHODCALLTYPE get_Content(IXmlDocument **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ExpirationTime(IInspectable *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ExpirationTime(IInspectable **) override { return E_NOTIMPL; }
    // Tag and group come in through the constructor, so these report failure instead of changing
    // the toast.
    HRESULT STDMETHODCALLTYPE put_Tag(HSTRING) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Tag(HSTRING *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Group(HSTRING) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Group(HSTRING *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_SuppressPopup(boolean) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_SuppressPopup(boolean *) override { return E_NOTIMPL; }

private:
    // The ComPtr keeps the client's handler alive until it is removed or the toast goes.
    template<typename Handler>
    using Handlers = std::map<INT64, ComPtr<Handler>>;

    // One counter serves all three events, so a token fits one map only: with Activated as 1 and
    // Dismissed as 2, remove_Failed(2) finds nothing and returns E_INVALIDARG.
    template<typename Handler>
    HRESULT add(Handlers<Handler> &handlers, Handler *handler, EventRegistrationToken *token)
    {
        token->value = ++m_lastToken;
        handlers.emplace(token->value, handler);
        return S_OK;
    }
    template<typename Handler>
    static HRESULT remove(Handlers<Handler> &handlers, EventRegistrationToken token)
    {
        return handlers.erase(token.value) ? S_OK : E_INVALIDARG;
    }
    // Calls the handlers in the order they were added, since tokens rise and the map is sorted by
    // token. A handler must not remove itself during the call, because that would erase the map
    // entry the loop stands on.
    template<typename Handler, typename Args>
    void fire(const Handlers<Handler> &handlers, Args *args)
    {
        for (const auto &[token, handler] : handlers) {
            handler->Invoke(this, args);
        }
    }
    template<typename Call>
    static void onWindowsThread(Call call)
    {
        // Joined before returning, so the by-reference captures stay valid and the effects of the
        // handlers are visible to the test. A handler must not wait for the test's thread, which
        // is blocked here.
        std::thread windows(call);
        windows.join();
    }

    Handlers<IToastActivatedHandler> m_activated;
    Handlers<IToastDismissedHandler> m_dismissed;
    Handlers<IToastFailedHandler> m_failed;
    INT64 m_lastToken = 0;
};

// A toast taken out of the notification centre, as the history was asked.
struct Removal {
    QString tag;
    QString group;
    QString applicationId;

    bool operator==(const Removal &) const = default;
};

// What a test sets and reads back.
struct World {
    // Read anew with each get_Setting(), so a test may change it after the notifier was created.
    INT32 setting = 0; // NotificationSetting: Enabled
    // A failure code here is returned from Show() and leaves shown untouched; historyAnswer does
    // the same for removed.
    HRESULT showAnswer = S_OK;
    HRESULT historyAnswer = S_OK;
    std::vector<Removal> removed;
    // Owns a reference to each toast, so a test can raise events on it after the client let go.
    std::vector<ComPtr<Toast>> created;
    std::vector<Toast *> shown;
    // Where the activator class reports its clicks while it is served.
    std::shared_ptr<ToastEventRelay> activator;
};

// Clicks reach the client as the activator would report them; gone with the service.
class ServedActivator final : public ToastRuntime::ActivatorService
{
public:
    explicit ServedActivator(std::shared_ptr<World> world)
        : m_world(std::move(world))
    {
    }
    // Clears the relay whichever service set it, so one activator is to be served at a time.
    ~ServedActivator() override { m_world->activator.reset(); }

private:
    std::shared_ptr<World> m_world;
};

class Notifier final : public ComObject<IToastNotifier>
{
public:
    explicit Notifier(std::shared_ptr<World> world)
        : m_world(std::move(world))
    {
    }
    HRESULT STDMETHODCALLTYPE Show(IToastNotification *notification) override
    {
        if (SUCCEEDED(m_world->showAnswer)) {
            // The cast is unchecked and relies on the toast having come from
            // Runtime::createToast().
            m_world->shown.push_back(static_cast<Toast *>(notification));
        }
        return m_world->showAnswer;
    }
    HRESULT STDMETHODCALLTYPE get_Setting(INT32 *value) override
    {
        *value = m_world->setting;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Hide(IToastNotification *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddToSchedule(IInspectable *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveFromSchedule(IInspectable *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetScheduledToastNotifications(IInspectable **) override { return E_NOTIMPL; }

private:
    std::shared_ptr<World> m_world;
};

// The notification centre's list of the application's toasts; only the
// removal a desktop application may call is there.
class History final : public ComObject<IToastNotificationHistory>
{
public:
    explicit History(std::shared_ptr<World> world)
        : m_world(std::move(world))
    {
    }
    HRESULT STDMETHODCALLTYPE RemoveGroupedTagWithId(HSTRING tag, HSTRING group, HSTRING applicationId) override
    {
        if (SUCCEEDED(m_world->historyAnswer)) {
            m_world->removed.push_back({RuntimeString::text(tag), RuntimeString::text(group), RuntimeString::text(applicationId)});
        }
        return m_world->historyAnswer;
    }
    HRESULT STDMETHODCALLTYPE RemoveGroup(HSTRING) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveGroupWithId(HSTRING, HSTRING) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveGroupedTag(HSTRING, HSTRING) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Remove(HSTRING) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearWithId(HSTRING) override { return E_NOTIMPL; }

private:
    std::shared_ptr<World> m_world;
};

class Runtime final : public ToastRuntime
{
public:
    explicit Runtime(std::shared_ptr<World> world)
        : m_world(std::move(world))
    {
    }
    // Publishes the relay in the World, through which a test reports clicks, for as long as the
    // returned service lives.
    std::unique_ptr<ToastRuntime::ActivatorService> serveActivator(const QUuid & /*classId*/, std::shared_ptr<ToastEventRelay> relay) override
    {
        m_world->activator = std::move(relay);
        return std::make_unique<ServedActivator>(m_world);
    }
    ComPtr<IToastNotifier> createNotifier(const QString & /*applicationId*/) override { return ComPtr<IToastNotifier>(new Notifier(m_world)); }
    ComPtr<IToastNotification> createToast(const QString &xml, const QString &tag, const QString &group) override
    {
        // The list takes the first reference and the returned ComPtr a second, so the toast
        // survives when the client releases its own.
        m_world->created.emplace_back(new Toast(xml, tag, group));
        return ComPtr<IToastNotification>(static_cast<IToastNotification *>(m_world->created.back().Get()));
    }
    ComPtr<IToastNotificationHistory> history() override { return ComPtr<IToastNotificationHistory>(new History(m_world)); }

private:
    std::shared_ptr<World> m_world;
};
}
