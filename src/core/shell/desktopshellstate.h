#pragma once

#include <QObject>

class DesktopWindow;
class TrayIcon;
class WindowHost;

// Keeps the client resident in the tray: closing the window hides it, the
// tray icon brings it back, and the tray menu's "退出" is the one way to quit.
// Where the desktop shows no tray, closing minimises instead, or quits where
// nothing can be minimised, so no process is left that nobody can reach.
class DesktopShellState : public QObject
{
    Q_OBJECT

public:
    // None of the three is owned; all must outlive the shell.
    DesktopShellState(WindowHost *window, TrayIcon *tray, DesktopWindow *desktopWindow, QObject *parent = nullptr);

    // Removes the icon, lets the window close and destroys it, which ends the
    // client. Runs once; later calls do nothing.
    void exitApplication();

    [[nodiscard]] bool isExiting() const { return m_exiting; }

Q_SIGNALS:
    // A close hid the window into the tray: the client runs on there.
    void hiddenToTray();

private:
    void initializeTray();
    void onCloseRequested();
    void onTrayPressed(Qt::MouseButton button);
    void onMenuItemChosen(const QString &key);

    WindowHost *m_window;
    TrayIcon *m_tray;
    DesktopWindow *m_desktopWindow;
    bool m_exiting = false;
};
