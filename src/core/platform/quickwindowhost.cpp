#include "platform/quickwindowhost.h"

#include "platform/activationtoken.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

QuickWindowHost::QuickWindowHost(QQuickWindow *window, std::function<void()> quit, QObject *parent)
    : WindowHost(parent)
    , m_window(window)
    , m_quit(std::move(quit))
    , m_takesActivationTokens(QGuiApplication::platformName().startsWith(u"wayland"_s))
{
    if (m_window) {
        m_window->installEventFilter(this);
    }
}

QuickWindowHost::~QuickWindowHost()
{
    if (m_window) {
        m_window->removeEventFilter(this);
    }
}

QRect firstWindowGeometry(const QRect &available, const QMargins &frame, QSize preferred, QSize minimum)
{
    const QSize room = available.size().shrunkBy(frame);
    const QSize size = preferred.boundedTo(room).expandedTo(minimum);
    // Not from QRect::center(), which rounds the middle of an even width down a pixel.
    const int centredX = available.x() + (available.width() - size.width()) / 2;
    const int centredY = available.y() + (available.height() - size.height()) / 2;
    // The far edges first, so that a window larger than the area keeps its
    // title bar and its left edge on the screen.
    const int x = std::max(std::min(centredX, available.x() + available.width() - frame.right() - size.width()), available.x() + frame.left());
    const int y = std::max(std::min(centredY, available.y() + available.height() - frame.bottom() - size.height()), available.y() + frame.top());
    return {QPoint(x, y), size};
}

void QuickWindowHost::applyMainWindowSettings(const QColor &color, const QString &title)
{
    if (!m_window) {
        return;
    }
    const QSize minimum(360, 560);
    m_window->setMinimumSize(minimum);
    if (const QScreen *screen = m_window->screen()) {
        // The window system reports the frame only once the window is shown;
        // before that, a title bar and borders as large as the desktops we
        // support draw them, so that a guess too small never costs the title bar.
        QMargins frame = m_window->frameMargins();
        if (frame.isNull()) {
            frame = QMargins(8, 32, 8, 8);
        }
        m_window->setGeometry(firstWindowGeometry(screen->availableGeometry(), frame, QSize(1280, 760), minimum));
    } else {
        m_window->resize(1280, 760);
    }
    m_window->setColor(color);
    m_window->setTitle(title);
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

void QuickWindowHost::focus(const QString &activationToken)
{
    if (!m_window) {
        return;
    }
    m_window->raise();
    ActivationToken::activateWith(m_takesActivationTokens ? activationToken : QString(), [this] { m_window->requestActivate(); });
}

void QuickWindowHost::minimize()
{
    if (m_window) {
        m_window->showMinimized();
    }
}

bool QuickWindowHost::canMinimize() const
{
    // Only platforms with a window manager have somewhere to minimise to; the
    // offscreen, minimal and framebuffer ones do not.
    const QString platform = QGuiApplication::platformName();
    return m_window
        && std::ranges::any_of(std::array{u"xcb"_s, u"wayland"_s, u"windows"_s, u"cocoa"_s}, [&](const QString &name) { return platform.startsWith(name); });
}

void QuickWindowHost::setCloseBlocked(bool blocked)
{
    m_closeBlocked = blocked;
}

void QuickWindowHost::destroy()
{
    m_closeBlocked = false;
    if (m_window) {
        // Nothing of the window matters any more; the quit below is the only one.
        m_window->removeEventFilter(this);
        m_window->close();
    }
    m_quit();
}

bool QuickWindowHost::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: while ~QWindow runs, events still pass here, and reading
    // m_window would treat what is left of the window as a QQuickWindow.
    if (event->type() != QEvent::Close || watched != m_window) {
        return false;
    }
    if (m_closeBlocked) {
        event->ignore();
        Q_EMIT closeRequested();
        return true;
    }
    // The last window closing does not end the application (hiding to the
    // tray must not), so a close that nothing blocks ends it here; otherwise
    // the process would run on with no window and no way back to it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_window || !m_window->isVisible()) {
                m_quit();
            }
        },
        Qt::QueuedConnection);
    return false;
}
