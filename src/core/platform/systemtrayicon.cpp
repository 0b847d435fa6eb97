#include "platform/systemtrayicon.h"

#include "logging/logcategories.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>

SystemTrayIcon::SystemTrayIcon(QObject *parent)
    : TrayIcon(parent)
{
}

SystemTrayIcon::~SystemTrayIcon() = default;

QSystemTrayIcon &SystemTrayIcon::icon()
{
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, &SystemTrayIcon::onActivated);
        connect(m_icon.get(), &QSystemTrayIcon::messageClicked, this, &SystemTrayIcon::messageClicked);
    }
    return *m_icon;
}

void SystemTrayIcon::setIcon(const QString &path)
{
    const QIcon image(path);
    if (image.isNull()) {
        qCWarning(lcShell) << "no tray icon image at" << path;
    }
    icon().setIcon(image);
    icon().show();
}

void SystemTrayIcon::setToolTip(const QString &toolTip)
{
    icon().setToolTip(toolTip);
}

void SystemTrayIcon::setMenu(const QList<TrayMenuItem> &items)
{
    auto menu = std::make_unique<QMenu>();
    for (const TrayMenuItem &item : items) {
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        connect(menu->addAction(item.label), &QAction::triggered, this, [this, key = item.key] { Q_EMIT menuItemChosen(key); });
    }
    icon().setContextMenu(menu.get());
    // The old menu may be the one whose item is being handled right now.
    if (m_menu) {
        m_menu.release()->deleteLater();
    }
    m_menu = std::move(menu);
}

void SystemTrayIcon::popUpMenu()
{
    // Qt opens the menu itself on a right press in the X11 tray, and tray
    // hosts open the exported menu of a StatusNotifierItem themselves.
    if (m_menu && !m_menu->isVisible()) {
        m_menu->popup(QCursor::pos());
    }
}

void SystemTrayIcon::remove()
{
    if (m_icon) {
        m_icon->hide();
    }
}

bool SystemTrayIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool SystemTrayIcon::canShowMessages() const
{
    return QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages();
}

void SystemTrayIcon::showMessage(const QString &title, const QString &body)
{
    if (!m_icon) {
        return;
    }
    // With the client's own icon rather than a generic information sign.
    m_icon->showMessage(title, body, m_icon->icon());
}

void SystemTrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        Q_EMIT pressed(Qt::LeftButton);
        break;
    case QSystemTrayIcon::Context:
        Q_EMIT pressed(Qt::RightButton);
        break;
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
