#include "controls/noticeplacement.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace {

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
    return std::any_of(children.cbegin(), children.cend(),
                       [&](const QQuickItem *child) { return coversControlIn(child, sceneRect, visibleArea); });
}

} // namespace

bool NoticePlacement::coversControl(QQuickItem *anyItem, const QRectF &sceneRect)
{
    const QQuickWindow *window = anyItem ? anyItem->window() : nullptr;
    if (!window) {
        return false;
    }
    return coversControlIn(window->contentItem(), sceneRect, QRectF(QPointF(0, 0), window->size()));
}
