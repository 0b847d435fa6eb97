#include "controls/noticeplacement.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace
{

bool coversControlIn(const QQuickItem *item, const QRectF &sceneRect, QRectF visibleArea)
{
    if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0) {
        return false;
    }
    const QRectF bounds = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (item->clip()) {
        visibleArea &= bounds;
    }
    if (item->activeFocusOnTab() && !item->inherits("QQuickFlickable") && (bounds & visibleArea).intersects(sceneRect)) {
        return true;
    }
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), [&](const QQuickItem *child) { return coversControlIn(child, sceneRect, visibleArea); });
}

} // namespace

bool NoticePlacement::coversControl(const QQuickItem *anyItem, const QRectF &sceneRect)
{
    const QQuickWindow *window = anyItem ? anyItem->window() : nullptr;
    if (!window) {
        return false;
    }
    return coversControlIn(window->contentItem(), sceneRect, QRectF(QPointF(0, 0), window->size()));
}

void NoticePlacement::setArea(QQuickItem *area)
{
    if (m_area == area) {
        return;
    }
    disconnect(m_windowChange);
    m_area = area;
    if (m_area) {
        m_windowChange = connect(m_area, &QQuickItem::windowChanged, this, &NoticePlacement::followWindow);
    }
    followWindow();
    Q_EMIT areaChanged();
}

void NoticePlacement::setActive(bool active)
{
    if (m_active == active) {
        return;
    }
    m_active = active;
    followWindow();
    Q_EMIT activeChanged();
}

void NoticePlacement::setBottomRect(const QRectF &rect)
{
    if (m_bottomRect == rect) {
        return;
    }
    m_bottomRect = rect;
    judge();
    Q_EMIT bottomRectChanged();
}

void NoticePlacement::setTopRect(const QRectF &rect)
{
    if (m_topRect == rect) {
        return;
    }
    m_topRect = rect;
    judge();
    Q_EMIT topRectChanged();
}

void NoticePlacement::followWindow()
{
    // What frees or takes the notice's place (a request that ends and enables
    // its button again, a field that appears, a scroll, a resize) changes what
    // is drawn. So while a notice shows, the choice is made again after every
    // frame, rather than by watching each control of the window for each
    // property that could matter.
    disconnect(m_frames);
    QQuickWindow *window = m_area ? m_area->window() : nullptr;
    if (m_active && window) {
        m_frames = connect(window, &QQuickWindow::afterAnimating, this, &NoticePlacement::judge);
    }
    judge();
}

void NoticePlacement::judge()
{
    const bool atTop = m_active && coversControl(m_area, m_bottomRect) && !coversControl(m_area, m_topRect);
    if (m_atTop != atTop) {
        m_atTop = atTop;
        Q_EMIT atTopChanged();
    }
}
