#include "shell/desktopwindow.h"

#include "platform/windowhost.h"

DesktopWindow::DesktopWindow(WindowHost *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

void DesktopWindow::show()
{
    m_host->setSkipTaskbar(false);
    if (m_host->isMinimized()) {
        m_host->restore();
    }
    m_host->show();
    m_host->focus();
}

void DesktopWindow::hide()
{
    m_host->setSkipTaskbar(true);
    m_host->hide();
}
