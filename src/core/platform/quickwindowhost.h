#pragma once

#include "platform/windowhost.h"

#include <QPointer>
#include <QQuickWindow>

// The real main window: a QQuickWindow made by the QML engine.
class QuickWindowHost final : public WindowHost
{
    Q_OBJECT

public:
    explicit QuickWindowHost(QQuickWindow *window, QObject *parent = nullptr);
    ~QuickWindowHost() override;

    // Size, position, limits, colour and title of the main window; applied once.
    void applyMainWindowSettings();

    void setSkipTaskbar(bool skip) override;
    [[nodiscard]] bool isMinimized() const override;
    void restore() override;
    void show() override;
    void hide() override;
    void focus() override;
    void minimize() override;
    [[nodiscard]] bool canMinimize() const override;
    void setCloseBlocked(bool blocked) override;
    void destroy() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> m_window;
    bool m_closeBlocked = false;
};
