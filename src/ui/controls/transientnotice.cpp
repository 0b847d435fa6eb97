#include "controls/transientnotice.h"

#include <QQmlEngine>

TransientNotice::TransientNotice(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire a little early; the notice promises its full time.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(displayTime);
    connect(&m_timer, &QTimer::timeout, this, &TransientNotice::dismiss);
}

TransientNotice *TransientNotice::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    // One per engine, and so one per window; it goes with its engine.
    auto *notice = new TransientNotice(qmlEngine);
    jsEngine->setObjectOwnership(notice, QJSEngine::CppOwnership);
    return notice;
}

void TransientNotice::show(const QString &text, bool error)
{
    m_text = text;
    m_error = error;
    m_shown = true;
    m_timer.start();
    Q_EMIT changed();
}

void TransientNotice::dismiss()
{
    m_timer.stop();
    if (!m_shown) {
        return;
    }
    m_shown = false;
    Q_EMIT changed();
}

void TransientNotice::setLeftPanel(QQuickItem *panel)
{
    if (m_leftPanel == panel) {
        return;
    }
    if (m_leftPanel) {
        disconnect(m_leftPanel, &QObject::destroyed, this, nullptr);
    }
    m_leftPanel = panel;
    if (panel) {
        connect(panel, &QObject::destroyed, this, [this] { Q_EMIT leftPanelChanged(); });
    }
    Q_EMIT leftPanelChanged();
}
