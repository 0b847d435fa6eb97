#pragma once

// The main window as the window manager sees it. DesktopWindow drives it; tests
// drive a fake that records the calls.
class WindowHost
{
public:
    virtual ~WindowHost() = default;
    virtual void setSkipTaskbar(bool skip) = 0;
    [[nodiscard]] virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
};
