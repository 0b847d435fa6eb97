#include "platform/windows/windowsnotifications.h"

#include "logging/logcategories.h"
#include "platform/trayicon.h"
#include "platform/windows/windowsregisteredcommand.h"
#include "platform/windows/windowstoastactivator.h"
#include "platform/windows/windowstoastevents.h"
#include "platform/windows/windowstoastruntime.h"
#include "platform/windows/windowstoastxml.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QUuid>
#include <shobjidl.h>
#include <vector>
#include <windows.h>

using namespace Qt::StringLiterals;
using Microsoft::WRL::ComPtr;
using namespace WindowsToastApi;

namespace
{

const QString identityKey = u"Software\\Classes\\AppUserModelId\\"_s + WindowsNotifications::applicationUserModelId.toString();

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

const QString activatorServerKey
    = u"HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\"_s + WindowsNotifications::activatorClassId.toString() + u"\\LocalServer32"_s;
constexpr int sameClickMs = 2000;

bool setRegistryText(const wchar_t *name, DWORD type, const QString &value)
{
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, wide(identityKey), name, type, value.utf16(), DWORD((value.size() + 1) * sizeof(char16_t)));
    if (status != ERROR_SUCCESS) {
        qCInfo(lcNotifications) << "could not write" << QString::fromWCharArray(name) << "under HKCU\\" << identityKey << ":" << status;
    }
    return status == ERROR_SUCCESS;
}

// The NotificationSetting values other than Enabled (0), as Windows numbers them.
QString turnedOffBy(INT32 setting)
{
    switch (setting) {
    case 1:
        return u"toasts are turned off for this application"_s;
    case 2:
        return u"toasts are turned off for this user"_s;
    case 3:
        return u"toasts are turned off by group policy"_s;
    case 4:
        return u"toasts are turned off by the application's manifest"_s;
    default:
        return u"toasts are turned off (setting %1)"_s.arg(setting);
    }
}
}

// The notifier bound to the client's identity, and every shown toast still
// referenced: Windows delivers a toast's events only while its object lives.
class WindowsNotifications::Toasts
{
public:
    // Throws ToastFailure.
    explicit Toasts(std::unique_ptr<ToastRuntime> runtime)
        : m_runtime(std::move(runtime))
        , m_notifier(m_runtime->createNotifier(applicationUserModelId.toString()))
    {
    }

    ~Toasts()
    {
        for (HeldToast &held : m_held) {
            unsubscribe(held);
        }
    }

    Toasts(const Toasts &) = delete;
    Toasts &operator=(const Toasts &) = delete;

    // Why Windows shows no toasts of this client now, or nothing when it does.
    // Throws ToastFailure.
    [[nodiscard]] std::optional<QString> turnedOff() const
    {
        INT32 setting = 0;
        checkToastStep(m_notifier->get_Setting(&setting), "get_Setting");
        return setting == 0 ? std::nullopt : std::optional(turnedOffBy(setting));
    }

    // Throws ToastFailure.
    void show(const DesktopNotification &notification, const std::shared_ptr<ToastEventRelay> &relay)
    {
        HeldToast held;
        held.serial = ++m_lastSerial;
        held.notification = notification;
        // The same tag replaces the toast of an earlier notification of the same message.
        held.toast = m_runtime->createToast(toastXml(notification), QString::number(notification.number), toastGroup.toString());
        try {
            subscribe(held, relay);
            checkToastStep(m_notifier->Show(held.toast.Get()), "Show");
        } catch (const ToastFailure &) {
            unsubscribe(held);
            throw;
        }
        // The toast it replaced on screen has nothing more to report.
        std::erase_if(m_held, [&](HeldToast &earlier) {
            if (earlier.notification.number != notification.number) {
                return false;
            }
            unsubscribe(earlier);
            return true;
        });
        m_held.push_back(std::move(held));
        if (m_held.size() > size_t(heldToastLimit)) {
            unsubscribe(m_held.front());
            m_held.erase(m_held.begin());
        }
    }

    // The toast `serial` ended: lets it go and gives back what it showed,
    // nothing when it was no longer held.
    std::optional<DesktopNotification> release(quint64 serial)
    {
        const auto found = std::ranges::find(m_held, serial, &HeldToast::serial);
        if (found == m_held.end()) {
            return std::nullopt;
        }
        unsubscribe(*found);
        DesktopNotification shown = std::move(found->notification);
        m_held.erase(found);
        return shown;
    }

    // Takes the toast of `number` out of the notification centre and lets it
    // go. Throws ToastFailure.
    void withdraw(quint32 number)
    {
        std::erase_if(m_held, [&](HeldToast &held) {
            if (held.notification.number != number) {
                return false;
            }
            unsubscribe(held);
            return true;
        });
        if (!m_history) {
            m_history = m_runtime->history();
        }
        checkToastStep(m_history->RemoveGroupedTagWithId(RuntimeString(QString::number(number)).get(), RuntimeString(toastGroup.toString()).get(),
                                                         RuntimeString(applicationUserModelId.toString()).get()),
                       "RemoveGroupedTagWithId");
    }

    [[nodiscard]] int heldCount() const { return int(m_held.size()); }

private:
    struct HeldToast {
        quint64 serial = 0;
        DesktopNotification notification;
        ComPtr<IToastNotification> toast;
        std::optional<EventRegistrationToken> activated;
        std::optional<EventRegistrationToken> dismissed;
        std::optional<EventRegistrationToken> failed;
    };

    static void subscribe(HeldToast &held, const std::shared_ptr<ToastEventRelay> &relay)
    {
        EventRegistrationToken token{};
        checkToastStep(held.toast->add_Activated(makeToastActivatedHandler(relay, held.serial, held.notification.payload).Get(), &token), "add_Activated");
        held.activated = token;
        checkToastStep(held.toast->add_Dismissed(makeToastDismissedHandler(relay, held.serial).Get(), &token), "add_Dismissed");
        held.dismissed = token;
        checkToastStep(held.toast->add_Failed(makeToastFailedHandler(relay, held.serial).Get(), &token), "add_Failed");
        held.failed = token;
    }

    // Removes the handlers, which hold the relay.
    static void unsubscribe(HeldToast &held)
    {
        if (held.activated) {
            held.toast->remove_Activated(*std::exchange(held.activated, std::nullopt));
        }
        if (held.dismissed) {
            held.toast->remove_Dismissed(*std::exchange(held.dismissed, std::nullopt));
        }
        if (held.failed) {
            held.toast->remove_Failed(*std::exchange(held.failed, std::nullopt));
        }
    }

    // Declared first so that it is left last.
    std::unique_ptr<ToastRuntime> m_runtime;
    ComPtr<IToastNotifier> m_notifier;
    ComPtr<IToastNotificationHistory> m_history; // asked for at the first withdrawal
    std::vector<HeldToast> m_held; // oldest first
    quint64 m_lastSerial = 0;
};

WindowsNotifications::WindowsNotifications(TrayIcon *tray, QObject *parent)
    : WindowsNotifications(tray, &openSystemToastRuntime, parent)
{
}

WindowsNotifications::WindowsNotifications(TrayIcon *tray, ToastRuntimeFactory openToasts, QObject *parent)
    : DesktopNotifications(parent)
    , m_tray(tray)
    , m_openToasts(std::move(openToasts))
    , m_relay(std::make_shared<ToastEventRelay>(this, [this](const ToastEvent &event) { onToastEvent(event); }))
{
    if (m_tray) {
        // A balloon may stand in for any toast, so its clicks always count.
        connect(m_tray, &TrayIcon::messageClicked, this, &WindowsNotifications::onTrayMessageClicked);
    }
}

WindowsNotifications::~WindowsNotifications()
{
    m_relay->detach();
}

bool WindowsNotifications::servesActivator() const
{
    return m_activator != nullptr;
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

int WindowsNotifications::heldToastCount() const
{
    return m_toasts ? m_toasts->heldCount() : 0;
}

QCoro::Task<bool> WindowsNotifications::registerApplication()
{
    if (m_registered) {
        co_return true;
    }
    // Both also serve the taskbar, so they are done whatever follows.
    bool identityUsable = registerIdentity();
    if (!adoptProcessIdentity()) {
        identityUsable = false;
    }

    if (identityUsable) {
        try {
            std::unique_ptr<ToastRuntime> runtime = m_openToasts();
            // Served as soon as toasts can be shown: Windows, which may have
            // started this process for a click, waits for the class meanwhile.
            m_activator = runtime->serveActivator(QUuid::fromString(activatorClassId), m_relay);
            m_toasts = std::make_unique<Toasts>(std::move(runtime));
            // Kept when turned off: the person may turn toasts on again, and each message asks anew.
            const std::optional<QString> off = m_toasts->turnedOff();
            if (!off) {
                m_registered = true;
                m_delivery = Delivery::Toasts;
                qCInfo(lcNotifications) << "showing toasts as" << applicationUserModelId;
                co_return true;
            }
            toastsFailed(*off);
        } catch (const ToastFailure &failure) {
            m_toasts.reset();
            m_activator.reset();
            qCInfo(lcNotifications).noquote() << "no toasts:" << describe(failure);
        }
    }
    if (canShowBalloons()) {
        m_registered = true;
        m_delivery = Delivery::TrayMessages;
        qCInfo(lcNotifications) << "showing notifications as tray balloons";
        co_return true;
    }
    qCInfo(lcNotifications) << "neither toasts nor tray balloons: no desktop notifications";
    m_registered = m_toasts != nullptr;
    co_return m_registered;
}

QCoro::Task<> WindowsNotifications::show(DesktopNotification notification)
{
    if (m_toasts) {
        std::optional<QString> refusal;
        try {
            refusal = m_toasts->turnedOff();
            if (!refusal) {
                m_toasts->show(notification, m_relay);
                m_delivery = Delivery::Toasts;
                if (std::exchange(m_toastsFailing, false)) {
                    qCInfo(lcNotifications) << "toasts are shown again";
                }
                qCDebug(lcNotifications) << "toast shown for" << notification.payload;
                co_return;
            }
        } catch (const ToastFailure &failure) {
            refusal = describe(failure);
        }
        toastsFailed(*refusal);
        if (!canShowBalloons()) {
            throw DesktopNotificationError(*refusal);
        }
    }
    if (canShowBalloons()) {
        showBalloon(notification);
    }
}

QCoro::Task<> WindowsNotifications::withdraw(quint32 number, QString payload)
{
    if (!m_toasts) {
        co_return;
    }
    try {
        m_toasts->withdraw(number);
        qCDebug(lcNotifications) << "toast withdrawn for" << payload;
    } catch (const ToastFailure &failure) {
        qCInfo(lcNotifications).noquote() << "could not withdraw a toast:" << describe(failure);
    }
}

bool WindowsNotifications::registerIdentity() const
{
    // Per user, so no administrator is needed; DisplayName may hold
    // environment references like the shell's own entries, the activator is a
    // plain class id.
    const bool named = setRegistryText(L"DisplayName", REG_EXPAND_SZ, displayName.toString());
    const bool activator = setRegistryText(L"CustomActivator", REG_SZ, activatorClassId.toString());
    // What Windows starts for a click once the client has exited; another
    // copy's command stays while that copy is there, as the link scheme's does.
    QSettings server(activatorServerKey, QSettings::NativeFormat);
    const QString command = ToastActivator::activatorCommand(QCoreApplication::applicationFilePath());
    if (!WindowsRegisteredCommand::mayStay(server.value(u"Default"_s).toString(), command)) {
        server.setValue(u"Default"_s, command);
        server.sync();
        if (server.status() != QSettings::NoError) {
            qCInfo(lcNotifications) << "could not register the toast activator's command:" << server.status();
        }
    }
    return named && activator;
}

bool WindowsNotifications::canShowBalloons() const
{
    return m_tray && m_tray->canShowMessages();
}

void WindowsNotifications::showBalloon(const DesktopNotification &notification)
{
    m_tray->showMessage(notification.title, notification.body);
    m_balloonPayload = notification.payload;
    m_delivery = Delivery::TrayMessages;
    qCDebug(lcNotifications) << "balloon shown for" << notification.payload;
}

void WindowsNotifications::onToastEvent(const ToastEvent &event)
{
    const std::optional<DesktopNotification> shown = m_toasts ? m_toasts->release(event.serial) : std::nullopt;
    switch (event.kind) {
    case ToastEvent::Kind::Activated:
        if (event.payload == m_lastActivation && !m_sameClickUntil.hasExpired()) {
            break;
        }
        m_lastActivation = event.payload;
        m_sameClickUntil.setRemainingTime(sameClickMs);
        Q_EMIT activated(event.payload, QString());
        break;
    case ToastEvent::Kind::Dismissed:
        break;
    case ToastEvent::Kind::Failed:
        toastsFailed(describe(ToastFailure{"Failed", event.error}));
        // Only for a toast still held: one replaced by a newer notification of
        // its message, or let go, is no longer what the person should see.
        if (shown && canShowBalloons()) {
            showBalloon(*shown);
        }
        break;
    }
}

void WindowsNotifications::toastsFailed(const QString &reason)
{
    if (!std::exchange(m_toastsFailing, true)) {
        qCWarning(lcNotifications).noquote() << "toasts failing, tray balloons stand in:" << reason;
    }
}

void WindowsNotifications::onTrayMessageClicked()
{
    if (m_balloonPayload) {
        Q_EMIT activated(*m_balloonPayload, QString());
    }
}
