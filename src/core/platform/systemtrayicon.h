#pragma once

#include "platform/trayicon.h"

#include <QSystemTrayIcon>
#include <memory>

class QMenu;

// The tray icon over QSystemTrayIcon: a StatusNotifierItem where the desktop
// has a watcher for them, the X11 system tray otherwise, the notification area
// on Windows. The QSystemTrayIcon is made when the icon is first set: start-up
// makes this object early and the tray only after the first frame.
class SystemTrayIcon final : public TrayIcon
{
    Q_OBJECT

public:
    explicit SystemTrayIcon(QObject *parent = nullptr);
    ~SystemTrayIcon() override;

    void setIcon(const QString &path) override;
    void setToolTip(const QString &toolTip) override;
    void setMenu(const QList<TrayMenuItem> &items) override;
    void popUpMenu() override;
    void remove() override;
    [[nodiscard]] bool isAvailable() const override;
    [[nodiscard]] bool canShowMessages() const override;
    void showMessage(const QString &title, const QString &body) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    QSystemTrayIcon &icon();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
};
