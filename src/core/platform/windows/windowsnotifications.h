#pragma once

#include "platform/desktopnotifications.h"
#include "platform/windows/windowstoastruntime.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

class ToastEventRelay;
class TrayIcon;
struct ToastEvent;

// Desktop notifications on Windows: toasts in the notification centre under
// the client's own application identity, registered per user at run time (the
// Start-menu shortcut that also carries it is the installer's). Where Windows
// will not show toasts to this process (older systems, an identity it does
// not accept, toasts turned off for the client or the user, Wine), or a toast
// fails, the tray icon's balloon stands in for that message.
class WindowsNotifications final : public DesktopNotifications
{
    Q_OBJECT

public:
    // The way to the screen the last notification took.
    enum class Delivery { None, Toasts, TrayMessages };
    Q_ENUM(Delivery)

    // The identity Windows files the toasts under (an AppUserModelID), the
    // name it shows with them, and the class id of its activator, which the
    // client serves (ToastActivator) and registers with the identity.
    static constexpr QStringView applicationUserModelId = u"Tovana.TovanaClient.Desktop.1";
    static constexpr QStringView displayName = u"鸣啾啾";
    static constexpr QStringView activatorClassId = u"{a9adab33-c508-4cbf-91d5-eb0f71630a39}";
    // Every toast's group; with its tag (the notification's number) it names
    // the toast in the notification centre.
    static constexpr QStringView toastGroup = u"tovana";
    // Toasts stay referenced until they end, or until this many newer ones
    // are held: as many as the notification centre keeps of one application.
    static constexpr int heldToastLimit = 20;

    // Gives this process the identity, as Windows wants it before any window;
    // the registration asks again (the answer is the same). False when Windows refused it.
    static bool adoptProcessIdentity();

    using ToastRuntimeFactory = std::function<std::unique_ptr<ToastRuntime>()>;

    // `tray` (may be null, not owned) carries the balloons when toasts cannot
    // be shown. `openToasts` opens the toast machinery (Windows' own unless given).
    explicit WindowsNotifications(TrayIcon *tray, QObject *parent = nullptr);
    WindowsNotifications(TrayIcon *tray, ToastRuntimeFactory openToasts, QObject *parent = nullptr);
    ~WindowsNotifications() override;

    QCoro::Task<bool> registerApplication() override;
    QCoro::Task<> show(DesktopNotification notification) override;
    // Removes the toast from the notification centre, also one an earlier run
    // showed; a balloon is left to its own time.
    QCoro::Task<> withdraw(quint32 number, QString payload) override;

    [[nodiscard]] Delivery delivery() const { return m_delivery; }
    // How many shown toasts are still referenced, waiting for their end.
    [[nodiscard]] int heldToastCount() const;
    // Whether the activator class is served, for clicks in the notification centre.
    [[nodiscard]] bool servesActivator() const;

private:
    class Toasts;

    [[nodiscard]] bool registerIdentity() const;
    [[nodiscard]] bool canShowBalloons() const;
    void showBalloon(const DesktopNotification &notification);
    void onToastEvent(const ToastEvent &event);
    void toastsFailed(const QString &reason);
    void onTrayMessageClicked();

    QPointer<TrayIcon> m_tray;
    ToastRuntimeFactory m_openToasts;
    bool m_registered = false;
    Delivery m_delivery = Delivery::None;
    std::unique_ptr<Toasts> m_toasts;
    std::unique_ptr<ToastRuntime::ActivatorService> m_activator;
    // A click while the client runs may come both from the toast's own event
    // and from the activator: the second report of one payload is the same click.
    QString m_lastActivation;
    QDeadlineTimer m_sameClickUntil;
    // Logged once when toasts start failing, once when they work again.
    bool m_toastsFailing = false;
    // Toasts report their events on threads of Windows' choosing, possibly
    // after this object is gone; they reach it only through this.
    std::shared_ptr<ToastEventRelay> m_relay;
    // The payload of the balloon on screen: a click names no balloon.
    std::optional<QString> m_balloonPayload;
};
