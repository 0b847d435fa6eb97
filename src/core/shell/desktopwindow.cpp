/*
 * Drives the window host: show() leaves the minimized state before it shows and focuses the
 * window, and hide() takes it off the taskbar first.
 */
#include "shell/desktopwindow.h"

#include "logging/logcategories.h"
#include "platform/windowhost.h"

DesktopWindow::DesktopWindow(WindowHost *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

void DesktopWindow::show(const QString &activationToken)
{
    // Logs only whether a token came, not the token.
    qCDebug(lcShell) << "bringing the window forward," << (activationToken.isEmpty() ? "without" : "with") << "an activation token";
    m_host->setSkipTaskbar(false);
    if (m_host->isMinimized()) {
        m_host->restore();
    }
    m_host->show();
    m_host->focus(activationToken);
}

void DesktopWindow::hide()
{
    m_host->setSkipTaskbar(true);
    m_host->hide();
}
