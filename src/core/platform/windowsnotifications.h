#pragma once

#include "platform/desktopnotifications.h"

#include <QPointer>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <memory>
#include <optional>

class ToastActivationRelay;
class TrayIcon;

// Desktop notifications on Windows: toasts in the notification centre under
// the client's own application identity, registered per user at run time (the
// Start-menu shortcut that also carries it is the installer's). Where Windows
// will not show toasts to this process (older systems, an identity it does
// not accept, Wine), the tray icon's balloon stands in.
class WindowsNotifications final : public DesktopNotifications
{
    Q_OBJECT

public:
    // The way to the screen that registration found.
    enum class Delivery { None, Toasts, TrayMessages };
    Q_ENUM(Delivery)

    // The identity Windows files the toasts under (an AppUserModelID), the
    // name it shows with them, and the class id recorded as the identity's
    // activator.
    static constexpr QStringView applicationUserModelId = u"Tovana.TovanaClient.Desktop.1";
    static constexpr QStringView displayName = u"鸣啾啾";
    static constexpr QUuid activatorId{0xa9adab33, 0xc508, 0x4cbf, 0x91, 0xd5, 0xeb, 0x0f, 0x71, 0x63, 0x0a, 0x39};

    // Gives this process the identity, as Windows wants it before any window;
    // the registration asks again (the answer is the same). False when Windows refused it.
    static bool adoptProcessIdentity();

    // `tray` (may be null, not owned) carries the balloons when toasts cannot be shown.
    explicit WindowsNotifications(TrayIcon *tray, QObject *parent = nullptr);
    ~WindowsNotifications() override;

    QCoro::Task<bool> registerApplication() override;
    QCoro::Task<> show(DesktopNotification notification) override;

    [[nodiscard]] Delivery delivery() const { return m_delivery; }

private:
    class Toasts;

    [[nodiscard]] bool registerIdentity() const;
    void onTrayMessageClicked();

    QPointer<TrayIcon> m_tray;
    Delivery m_delivery = Delivery::None;
    std::unique_ptr<Toasts> m_toasts;
    // Toasts report clicks on threads of Windows' choosing, possibly after this
    // object is gone; they reach it only through this.
    std::shared_ptr<ToastActivationRelay> m_relay;
    // The payload of the balloon on screen: a click names no balloon.
    std::optional<QString> m_balloonPayload;
};
