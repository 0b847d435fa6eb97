/*
 * Shows desktop notifications as Windows toasts, or as tray balloons where toasts cannot be set
 * up. registerApplication has to come first: it writes the identity to the registry, gives it to
 * the process, tries to build Toasts and records the outcome in m_delivery, by which show then
 * chooses its way. A click on a toast travels through the shared relay and is queued to this
 * object's thread; a click on a balloon arrives as the tray icon's signal and is paired with the
 * payload kept last. Both end in the activated signal.
 */
#include "platform/windowsnotifications.h"

#include "logging/logcategories.h"
#include "platform/trayicon.h"
#include "platform/windowstoastactivation.h"
#include "platform/windowstoastapi.h"
#include "platform/windowstoastxml.h"

#include <QLoggingCategory>
#include <roapi.h>
#include <shobjidl.h>
#include <windows.h>
#include <winstring.h>
#include <wrl/client.h>

using namespace Qt::StringLiterals;
using Microsoft::WRL::ComPtr;
using namespace WindowsToastApi;

namespace
{

const QString identityKey = u"Software\\Classes\\AppUserModelId\\"_s + WindowsNotifications::applicationUserModelId.toString();

// A step of the toast machinery that Windows refused, with its answer.
struct ToastFailure {
    const char *step;
    HRESULT result;
};

// The exception unwinds to registerApplication, which falls back to balloons, or to show, which
// reports it to its caller. Only the pointer to the step's name is kept, so pass a string literal.
void check(HRESULT result, const char *step)
{
    if (FAILED(result)) {
        throw ToastFailure{step, result};
    }
}

QString describe(const ToastFailure &failure)
{
    // A Show refused with 0x803E0115 reads "Show: 0x803e0115".
    return u"%1: 0x%2"_s.arg(QLatin1StringView(failure.step)).arg(quint32(failure.result), 8, 16, QChar(u'0'));
}

// Works without a copy because wchar_t has 16 bits on Windows. The result is null-terminated and
// points into the QString, so it is good only while that string lives unchanged; a temporary lasts
// until the end of the full expression, which covers a call it is passed to.
const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// An HSTRING holding its own copy of the text.
class RuntimeString
{
public:
    explicit RuntimeString(const QString &text) { check(WindowsCreateString(wide(text), UINT32(text.size()), &m_string), "WindowsCreateString"); }
    ~RuntimeString() { WindowsDeleteString(m_string); }
    // Each object deletes its own handle, so a copy would delete the same one twice.
    RuntimeString(const RuntimeString &) = delete;
    RuntimeString &operator=(const RuntimeString &) = delete;

    [[nodiscard]] HSTRING get() const { return m_string; }

private:
    HSTRING m_string = nullptr;
};

bool setRegistryText(const wchar_t *name, DWORD type, const QString &value)
{
    // The size is in bytes and includes the terminating null, as registry strings require: the
    // three characters of displayName give (3 + 1) * 2 = 8.
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, wide(identityKey), name, type, value.utf16(), DWORD((value.size() + 1) * sizeof(char16_t)));
    if (status != ERROR_SUCCESS) {
        qCInfo(lcNotifications) << "could not write" << QString::fromWCharArray(name) << "under HKCU\\" << identityKey << ":" << status;
    }
    return status == ERROR_SUCCESS;
}

// Enters the calling thread into a Windows Runtime apartment for as long as it lives.
class RuntimeApartment
{
public:
    // Throws ToastFailure.
    RuntimeApartment()
    {
        // Single-threaded like the apartment Qt's Windows platform opens for
        // drag and drop; a thread already in the multi-threaded one stays there.
        const HRESULT result = RoInitialize(RO_INIT_SINGLETHREADED);
        if (result != RPC_E_CHANGED_MODE) {
            check(result, "RoInitialize");
            m_entered = true;
        }
    }
    // Has to run on the thread that constructed the object, since RoUninitialize acts on the
    // calling thread.
    ~RuntimeApartment()
    {
        if (m_entered) {
            RoUninitialize();
        }
    }
    RuntimeApartment(const RuntimeApartment &) = delete;
    RuntimeApartment &operator=(const RuntimeApartment &) = delete;

private:
    bool m_entered = false;
};
}

// The Windows Runtime side: the notifier bound to the client's identity and
// the factory of its toasts, on the thread that registered.
class WindowsNotifications::Toasts
{
public:
    // Throws ToastFailure.
    Toasts()
    {
        // Needed only to create the notifier, so it is released when the constructor ends; the
        // toast factory is kept because each show uses it. If a step throws, the members already
        // set are released and the apartment is left again.
        ComPtr<IToastNotificationManagerStatics> manager;
        check(RoGetActivationFactory(RuntimeString(u"Windows.UI.Notifications.ToastNotificationManager"_s).get(), __uuidof(IToastNotificationManagerStatics),
                                     reinterpret_cast<void **>(manager.GetAddressOf())),
              "ToastNotificationManager");
        check(manager->CreateToastNotifierWithId(RuntimeString(applicationUserModelId.toString()).get(), m_notifier.GetAddressOf()),
              "CreateToastNotifierWithId");
        check(RoGetActivationFactory(RuntimeString(u"Windows.UI.Notifications.ToastNotification"_s).get(), __uuidof(IToastNotificationFactory),
                                     reinterpret_cast<void **>(m_factory.GetAddressOf())),
              "ToastNotification");
        // Every toast needs one; better to know now than at the first message.
        document();
    }

    // Throws ToastFailure.
    void show(const DesktopNotification &notification, const std::shared_ptr<ToastActivationRelay> &relay)
    {
        const ComPtr<IXmlDocumentIO> content = document();
        check(content->LoadXml(RuntimeString(toastXml(notification)).get()), "LoadXml");
        ComPtr<IXmlDocument> xml;
        check(content.As(&xml), "IXmlDocument");
        ComPtr<IToastNotification> toast;
        check(m_factory->CreateToastNotification(xml.Get(), toast.GetAddressOf()), "CreateToastNotification");
        ComPtr<IToastNotification2> tagged;
        check(toast.As(&tagged), "IToastNotification2");
        // The same tag replaces the toast of an earlier notification of the same message.
        check(tagged->put_Tag(RuntimeString(QString::number(notification.number)).get()), "put_Tag");
        // The handler goes on before Show, so that no click can come before it. The token is
        // dropped because the handler is never taken off again; it holds its own payload and a
        // share of the relay, so a late click needs nothing from this object.
        EventRegistrationToken token{};
        check(toast->add_Activated(makeToastActivatedHandler(relay, notification.payload).Get(), &token), "add_Activated");
        check(m_notifier->Show(toast.Get()), "Show");
    }

private:
    static ComPtr<IXmlDocumentIO> document()
    {
        ComPtr<IInspectable> instance;
        check(RoActivateInstance(RuntimeString(u"Windows.Data.Xml.Dom.XmlDocument"_s).get(), instance.GetAddressOf()), "XmlDocument");
        ComPtr<IXmlDocumentIO> document;
        check(instance.As(&document), "IXmlDocumentIO");
        return document;
    }

    // Declared first so that it is left last.
    RuntimeApartment m_apartment;
    // Both interface pointers must be released while the apartment is still entered, so keep them
    // below it.
    ComPtr<IToastNotifier> m_notifier;
    ComPtr<IToastNotificationFactory> m_factory;
};

WindowsNotifications::WindowsNotifications(TrayIcon *tray, QObject *parent)
    : DesktopNotifications(parent)
    , m_tray(tray)
    , m_relay(std::make_shared<ToastActivationRelay>(this))
{
}

// Detaching takes the relay's lock, so it waits for a click being posted at that moment. Handlers
// that still share the relay afterwards find no target and do nothing.
WindowsNotifications::~WindowsNotifications()
{
    m_relay->detach();
}

bool WindowsNotifications::adoptProcessIdentity()
{
    const HRESULT result = SetCurrentProcessExplicitAppUserModelID(wide(applicationUserModelId.toString()));
    if (FAILED(result)) {
        qCInfo(lcNotifications) << "SetCurrentProcessExplicitAppUserModelID failed:" << Qt::hex << quint32(result);
        return false;
    }
    return true;
}

// Nothing is awaited here, so the work runs on the calling thread, the one whose apartment Toasts
// enters. Once a way is found, further calls return true at once; after a failure the next call
// tries everything again.
QCoro::Task<bool> WindowsNotifications::registerApplication()
{
    if (m_delivery != Delivery::None) {
        co_return true;
    }
    // Both also serve the taskbar, so they are done whatever follows.
    bool identityUsable = registerIdentity();
    if (!adoptProcessIdentity()) {
        identityUsable = false;
    }
    if (identityUsable) {
        try {
            // When the constructor throws, neither m_toasts nor m_delivery has been set, so the
            // balloon branch below starts from a clean state.
            m_toasts = std::make_unique<Toasts>();
            m_delivery = Delivery::Toasts;
            qCInfo(lcNotifications) << "showing toasts as" << applicationUserModelId;
            co_return true;
        } catch (const ToastFailure &failure) {
            qCInfo(lcNotifications).noquote() << "no toasts:" << describe(failure);
        }
    }
    if (m_tray && m_tray->canShowMessages()) {
        connect(m_tray, &TrayIcon::messageClicked, this, &WindowsNotifications::onTrayMessageClicked, Qt::UniqueConnection);
        m_delivery = Delivery::TrayMessages;
        qCInfo(lcNotifications) << "showing notifications as tray balloons";
        co_return true;
    }
    qCInfo(lcNotifications) << "neither toasts nor tray balloons: no desktop notifications";
    co_return false;
}

// Before a successful registration this completes without showing anything. An exception thrown
// here is kept in the task and reaches whoever awaits it.
QCoro::Task<> WindowsNotifications::show(DesktopNotification notification)
{
    switch (m_delivery) {
    case Delivery::None:
        break;
    case Delivery::Toasts:
        try {
            m_toasts->show(notification, m_relay);
            qCDebug(lcNotifications) << "toast shown for" << notification.payload;
        } catch (const ToastFailure &failure) {
            qCWarning(lcNotifications).noquote() << "toast refused:" << describe(failure);
            throw DesktopNotificationError(describe(failure));
        }
        break;
    case Delivery::TrayMessages:
        // The tray icon is not owned; the QPointer turns null when it is destroyed, which can
        // happen after registration chose balloons.
        if (!m_tray) {
            throw DesktopNotificationError(u"the tray icon is gone"_s);
        }
        m_tray->showMessage(notification.title, notification.body);
        // Overwrites the previous payload: after balloons A and B, a click reports B.
        m_balloonPayload = notification.payload;
        qCDebug(lcNotifications) << "balloon shown for" << notification.payload;
        break;
    }
    co_return;
}

bool WindowsNotifications::registerIdentity() const
{
    // Per user, so no administrator is needed; DisplayName may hold
    // environment references like the shell's own entries, the activator is a
    // plain class id.
    const bool named = setRegistryText(L"DisplayName", REG_EXPAND_SZ, displayName.toString());
    // Stored separately before the && so that a failed first write does not skip the second.
    const bool activator = setRegistryText(L"CustomActivator", REG_SZ, activatorId.toString(QUuid::WithBraces));
    return named && activator;
}

void WindowsNotifications::onTrayMessageClicked()
{
    // Empty until the first balloon has been shown, so an earlier click on some other tray message
    // is ignored.
    if (m_balloonPayload) {
        Q_EMIT activated(*m_balloonPayload, QString());
    }
}
