#pragma once

#include "platform/windowhost.h"

#include <QCoreApplication>
#include <QMargins>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <functional>

// Where the first window goes in a screen's work area `available`, as the
// client area QWindow::setGeometry takes: `preferred` where it fits together
// with its `frame`, else as large as fits, never below `minimum`. Centred,
// but moved so the frame stays in the area, its top-left corner first: the
// title bar must stay on the screen, or the window cannot be moved.
[[nodiscard]] QRect firstWindowGeometry(const QRect &available, const QMargins &frame, QSize preferred, QSize minimum);

// The real main window: a QQuickWindow made by the QML engine.
class QuickWindowHost final : public WindowHost
{
    Q_OBJECT

public:
    // `quit` ends the event loop; tests pass their own to see it called.
    explicit QuickWindowHost(QQuickWindow *window, std::function<void()> quit = &QCoreApplication::quit, QObject *parent = nullptr);
    ~QuickWindowHost() override;

    // Size, position and limits of the main window, with the colour and title
    // that start-up takes from the theme (which the core does not know); applied once.
    void applyMainWindowSettings(const QColor &color, const QString &title);

    void setSkipTaskbar(bool skip) override;
    [[nodiscard]] bool isMinimized() const override;
    void restore() override;
    void show() override;
    void hide() override;
    void focus(const QString &activationToken) override;
    void minimize() override;
    [[nodiscard]] bool canMinimize() const override;
    void setCloseBlocked(bool blocked) override;
    void destroy() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> m_window;
    std::function<void()> m_quit;
    // Only Qt's Wayland platform takes activation tokens; elsewhere nothing
    // about activating the window changes.
    bool m_takesActivationTokens;
    bool m_closeBlocked = false;
};
