/*
 * Turns the Windows Runtime's C-style calls into objects and exceptions, so a refused step
 * surfaces as a ToastFailure and not as a code to test at each call. openSystemToastRuntime builds
 * a SystemToastRuntime, which enters the apartment, fetches two activation factories and tries out
 * an XML document; a runtime that opens has passed all three. Later calls reuse those factories:
 * createToast goes from XML text through a parsed document to a tagged toast, while createNotifier
 * and history go through the manager.
 */
#include "platform/windows/windowstoastruntime.h"

#include "platform/windows/windowstoastactivator.h"

#include <roapi.h>
#include <windows.h>
#include <winstring.h>

using namespace Qt::StringLiterals;
using Microsoft::WRL::ComPtr;
using namespace WindowsToastApi;

void checkToastStep(HRESULT result, const char *step)
{
    if (FAILED(result)) {
        throw ToastFailure{step, result};
    }
}

RuntimeString::RuntimeString(const QString &text)
{
    // The length is passed explicitly, so a null character inside the text does not end it. Empty
    // text gives a null HSTRING, which is the Windows Runtime's empty string and which
    // WindowsDeleteString accepts.
    checkToastStep(WindowsCreateString(reinterpret_cast<const wchar_t *>(text.utf16()), UINT32(text.size()), &m_string), "WindowsCreateString");
}

RuntimeString::~RuntimeString()
{
    WindowsDeleteString(m_string);
}

QString RuntimeString::text(HSTRING string)
{
    // Only reads the string, which stays the caller's to delete. A null HSTRING reports length 0
    // and so becomes an empty QString.
    UINT32 length = 0;
    const wchar_t *buffer = WindowsGetStringRawBuffer(string, &length);
    return QString::fromWCharArray(buffer, qsizetype(length));
}

QString describe(const ToastFailure &failure)
{
    // HRESULT is signed and failures are negative; the cast keeps the 32 bits as they are, so the
    // code prints as eight hex digits.
    return u"%1: 0x%2"_s.arg(QLatin1StringView(failure.step)).arg(quint32(failure.result), 8, 16, QChar(u'0'));
}

namespace
{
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
        // S_FALSE, for a thread already in such an apartment, is a success that still has to be
        // balanced by RoUninitialize. RPC_E_CHANGED_MODE entered nothing, so the destructor must
        // not leave on its account.
        if (result != RPC_E_CHANGED_MODE) {
            checkToastStep(result, "RoInitialize");
            m_entered = true;
        }
    }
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

// Takes the interface id and the pointer type from the same parameter, because the cast to void **
// would hide a mismatch from the compiler.
template<typename Interface>
ComPtr<Interface> activationFactory(const QString &className)
{
    ComPtr<Interface> factory;
    checkToastStep(RoGetActivationFactory(RuntimeString(className).get(), __uuidof(Interface), reinterpret_cast<void **>(factory.GetAddressOf())),
                   "RoGetActivationFactory");
    return factory;
}

class SystemToastRuntime final : public ToastRuntime
{
public:
    // Throws ToastFailure.
    SystemToastRuntime()
        : m_manager(activationFactory<IToastNotificationManagerStatics>(u"Windows.UI.Notifications.ToastNotificationManager"_s))
        , m_factory(activationFactory<IToastNotificationFactory>(u"Windows.UI.Notifications.ToastNotification"_s))
    {
        // Every toast needs one; better to know now than at the first message.
        document();
    }

    std::unique_ptr<ActivatorService> serveActivator(const QUuid &classId, std::shared_ptr<ToastEventRelay> relay) override
    {
        // An activator that is not serving is destroyed on return, together with its hold on the
        // relay, and the caller gets null instead of an exception.
        auto activator = std::make_unique<ToastActivator>(classId, std::move(relay));
        return activator->isServing() ? std::move(activator) : nullptr;
    }

    ComPtr<IToastNotifier> createNotifier(const QString &applicationId) override
    {
        ComPtr<IToastNotifier> notifier;
        checkToastStep(m_manager->CreateToastNotifierWithId(RuntimeString(applicationId).get(), notifier.GetAddressOf()), "CreateToastNotifierWithId");
        return notifier;
    }

    ComPtr<IToastNotification> createToast(const QString &xml, const QString &tag, const QString &group) override
    {
        const ComPtr<IXmlDocumentIO> content = document();
        checkToastStep(content->LoadXml(RuntimeString(xml).get()), "LoadXml");
        ComPtr<IXmlDocument> parsed;
        // As asks the same object for another interface: LoadXml belongs to IXmlDocumentIO, but
        // the toast factory takes an IXmlDocument.
        checkToastStep(content.As(&parsed), "IXmlDocument");
        ComPtr<IToastNotification> toast;
        checkToastStep(m_factory->CreateToastNotification(parsed.Get(), toast.GetAddressOf()), "CreateToastNotification");
        // Tag and group are set through a second interface of the same toast, so the pointer
        // returned below carries them too.
        ComPtr<IToastNotification2> tagged;
        checkToastStep(toast.As(&tagged), "IToastNotification2");
        checkToastStep(tagged->put_Tag(RuntimeString(tag).get()), "put_Tag");
        checkToastStep(tagged->put_Group(RuntimeString(group).get()), "put_Group");
        return toast;
    }

    ComPtr<IToastNotificationHistory> history() override
    {
        ComPtr<IToastNotificationManagerStatics2> statics;
        checkToastStep(m_manager.As(&statics), "IToastNotificationManagerStatics2");
        ComPtr<IToastNotificationHistory> history;
        checkToastStep(statics->get_History(history.GetAddressOf()), "get_History");
        return history;
    }

private:
    static ComPtr<IXmlDocumentIO> document()
    {
        ComPtr<IInspectable> instance;
        checkToastStep(RoActivateInstance(RuntimeString(u"Windows.Data.Xml.Dom.XmlDocument"_s).get(), instance.GetAddressOf()), "XmlDocument");
        ComPtr<IXmlDocumentIO> document;
        checkToastStep(instance.As(&document), "IXmlDocumentIO");
        return document;
    }

    // Declared first so that it is left last.
    RuntimeApartment m_apartment;
    // Members are initialised in declaration order, so the activation calls in the constructor
    // already run inside the apartment.
    ComPtr<IToastNotificationManagerStatics> m_manager;
    ComPtr<IToastNotificationFactory> m_factory;
};
}

std::unique_ptr<ToastRuntime> openSystemToastRuntime()
{
    return std::make_unique<SystemToastRuntime>();
}
