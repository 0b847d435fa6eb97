/*
 * Routes the window's close request and the tray's signals to showing, hiding or quitting. The
 * constructor connects the handlers before it sets up the tray, so they are in place when the icon
 * appears. From then on closing stays blocked and onCloseRequested() decides what a close means,
 * until exitApplication() sets m_exiting and lifts the block.
 */
#include "shell/desktopshellstate.h"

#include "logging/logcategories.h"
#include "platform/trayicon.h"
#include "platform/windowhost.h"
#include "shell/desktopwindow.h"

using namespace Qt::StringLiterals;

namespace
{
// Menu entries are recognised by these keys, not by their labels, so a label can change without
// touching the handler.
constexpr QStringView showKey = u"show";
constexpr QStringView exitKey = u"exit";
}

DesktopShellState::DesktopShellState(WindowHost *window, TrayIcon *tray, DesktopWindow *desktopWindow, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_tray(tray)
    , m_desktopWindow(desktopWindow)
{
    connect(m_window, &WindowHost::closeRequested, this, &DesktopShellState::onCloseRequested);
    connect(m_tray, &TrayIcon::pressed, this, &DesktopShellState::onTrayPressed);
    connect(m_tray, &TrayIcon::menuItemChosen, this, &DesktopShellState::onMenuItemChosen);
    initializeTray();
}

void DesktopShellState::initializeTray()
{
    // Closing is held back before the icon appears, so there is never a
    // moment where the close button ends the client behind an icon.
    m_window->setCloseBlocked(true);
    m_tray->setIcon(u":/assets/tray_icon.ico"_s);
    m_tray->setToolTip(u"鸣啾啾"_s);
    m_tray->setMenu({{showKey.toString(), u"打开鸣啾啾"_s}, TrayMenuItem::separator(), {exitKey.toString(), u"退出"_s}});
}

void DesktopShellState::exitApplication()
{
    if (m_exiting) {
        return;
    }
    // Set before the teardown, so a close request raised during it is ignored and a second call
    // returns early.
    m_exiting = true;
    m_tray->remove();
    m_window->setCloseBlocked(false);
    m_window->destroy();
}

void DesktopShellState::onCloseRequested()
{
    if (m_exiting) {
        return;
    }
    // Asked anew at each close, so the choice does not rest on an answer from startup.
    if (m_tray->isAvailable()) {
        m_desktopWindow->hide();
        Q_EMIT hiddenToTray();
        return;
    }
    // Hidden without a tray, the window could never be brought back.
    if (m_window->canMinimize()) {
        qCInfo(lcShell) << "no system tray: minimising the window instead of hiding it";
        m_window->minimize();
        return;
    }
    qCInfo(lcShell) << "no system tray and nothing to minimise into: closing quits";
    exitApplication();
}

void DesktopShellState::onTrayPressed(Qt::MouseButton button)
{
    // Other buttons, such as the middle one, do nothing.
    if (button == Qt::LeftButton) {
        m_desktopWindow->show();
    } else if (button == Qt::RightButton) {
        m_tray->popUpMenu();
    }
}

void DesktopShellState::onMenuItemChosen(const QString &key)
{
    if (key == showKey) {
        m_desktopWindow->show();
    } else if (key == exitKey) {
        exitApplication();
    }
}
