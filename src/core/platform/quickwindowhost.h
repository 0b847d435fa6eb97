#pragma once

#include "platform/windowhost.h"

#include <QPointer>
#include <QQuickWindow>

// The real main window: a QQuickWindow made by the QML engine.
class QuickWindowHost final : public WindowHost
{
public:
    explicit QuickWindowHost(QQuickWindow *window);

    // Size, position, limits, colour and title of the main window; applied once.
    void applyMainWindowSettings();

    void setSkipTaskbar(bool skip) override;
    [[nodiscard]] bool isMinimized() const override;
    void restore() override;
    void show() override;
    void hide() override;
    void focus() override;

private:
    QPointer<QQuickWindow> m_window;
};
