#include "platform/systemtrayicon.h"

#include "logging/logcategories.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>

SystemTrayIcon::SystemTrayIcon(QObject *parent)
    : TrayIcon(parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, &SystemTrayIcon::onActivated);
}

SystemTrayIcon::~SystemTrayIcon() = default;

void SystemTrayIcon::setIcon(const QString &path)
{
    const QIcon icon(path);
    if (icon.isNull()) {
        qCWarning(lcShell) << "no tray icon image at" << path;
    }
    m_icon.setIcon(icon);
    m_icon.show();
}

void SystemTrayIcon::setToolTip(const QString &toolTip)
{
    m_icon.setToolTip(toolTip);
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
    m_icon.setContextMenu(menu.get());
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
    m_icon.hide();
}

bool SystemTrayIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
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
