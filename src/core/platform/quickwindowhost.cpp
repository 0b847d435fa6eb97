#include "platform/quickwindowhost.h"

#include <QScreen>

using namespace Qt::StringLiterals;

QuickWindowHost::QuickWindowHost(QQuickWindow *window)
    : m_window(window)
{
}

void QuickWindowHost::applyMainWindowSettings()
{
    if (!m_window) {
        return;
    }
    const QSize size(1280, 760);
    m_window->setMinimumSize(QSize(360, 560));
    m_window->resize(size);
    if (const QScreen *screen = m_window->screen()) {
        const QRect available = screen->availableGeometry();
        m_window->setPosition(available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    m_window->setColor(QColor::fromRgba(0xFFF4F7F5));
    m_window->setTitle(u"鸣啾啾"_s);
}

void QuickWindowHost::setSkipTaskbar(bool skip)
{
    // A tool window has no taskbar entry on the desktops we support.
    if (m_window && m_window->flags().testFlag(Qt::Tool) != skip) {
        m_window->setFlag(Qt::Tool, skip);
    }
}

bool QuickWindowHost::isMinimized() const
{
    return m_window && m_window->windowStates().testFlag(Qt::WindowMinimized);
}

void QuickWindowHost::restore()
{
    if (m_window) {
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    }
}

void QuickWindowHost::show()
{
    if (m_window) {
        m_window->show();
    }
}

void QuickWindowHost::hide()
{
    if (m_window) {
        m_window->hide();
    }
}

void QuickWindowHost::focus()
{
    if (m_window) {
        m_window->raise();
        m_window->requestActivate();
    }
}
