#pragma once

#include <QObject>
#include <QString>

// The main window as the window manager sees it. DesktopWindow and the tray
// shell drive it; tests drive a fake that records the calls.
class WindowHost : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setSkipTaskbar(bool skip) = 0;
    [[nodiscard]] virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // `activationToken` is the desktop's permission to bring the window
    // forward (see ActivationToken), empty where none came with the request;
    // platforms that need none ignore it.
    virtual void focus(const QString &activationToken) = 0;
    virtual void minimize() = 0;
    // False where the platform has nothing to minimise into.
    [[nodiscard]] virtual bool canMinimize() const = 0;
    // While blocked, the title-bar close and the system's close command only
    // report closeRequested() and the window stays open.
    virtual void setCloseBlocked(bool blocked) = 0;
    // Closes the window for good and ends the event loop.
    virtual void destroy() = 0;

Q_SIGNALS:
    void closeRequested();
};
