#pragma once

#include <QObject>
#include <QString>

class WindowHost;

// Brings the main window forward or hides it to the tray. Links, notification
// clicks and the tray call show(); the window's close request calls hide().
class DesktopWindow : public QObject
{
    Q_OBJECT

public:
    explicit DesktopWindow(WindowHost *host, QObject *parent = nullptr);

    // Back into the taskbar, out of minimized, shown, raised and focused;
    // with the activation token that came with the request, if any.
    Q_INVOKABLE void show(const QString &activationToken = QString());
    // Out of the taskbar and hidden.
    Q_INVOKABLE void hide();

private:
    WindowHost *m_host;
};
