/*
 * Puts a notice bar made from inline QML into a window and works out which controls a rectangle
 * covers there. addHost gives the bar the object name by which shownRect finds it again, so
 * shownRect stays empty for a window that has no such bar. controlsUnder takes any rectangle in
 * scene coordinates and does not look for the bar itself.
 */
#include "noticeprobe.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace Qt::StringLiterals;

namespace NoticeProbe {

QObject *addHost(QQmlEngine *engine, QQuickWindow *window)
{
    QQmlComponent component(engine);
    // The URL loads nothing: it names the inline source in error messages.
    component.setData("import Tovana\nNoticeHost {}", QUrl(u"qrc:/notice-host-probe.qml"_s));
    QObject *host = component.createWithInitialProperties({{u"parent"_s, QVariant::fromValue(window->contentItem())}});
    if (!host) {
        qWarning() << component.errorString();
        return nullptr;
    }
    // The parent property does not make the window the owner; the QObject parent does, and
    // findChild in shownRect searches by it.
    host->setParent(window->contentItem());
    host->setObjectName(u"noticeHost"_s);
    return host;
}

QRectF shownRect(const QQuickWindow *window)
{
    const QObject *host = window->contentItem()->findChild<QObject *>(u"noticeHost"_s);
    if (!host || !host->property("visible").toBool()) {
        return {};
    }
    return {host->property("x").toReal(), host->property("y").toReal(), host->property("width").toReal(), host->property("height").toReal()};
}

TransientNotice *notice(QQmlEngine *engine)
{
    return engine->singletonInstance<TransientNotice *>(qmlTypeId("Tovana", 1, 0, "TransientNotice"));
}

namespace {

// Items in drawing order, by visual parent: a view's root item is no QObject child of the window.
void collectItems(QQuickItem *item, QList<QQuickItem *> &items)
{
    items.append(item);
    for (QQuickItem *child : item->childItems()) {
        collectItems(child, items);
    }
}

} // namespace

QStringList controlsUnder(const QQuickWindow *window, const QRectF &rect)
{
    QList<QQuickItem *> items;
    collectItems(window->contentItem(), items);
    QStringList covered;
    const QRectF windowRect(QPointF(0, 0), window->size());
    for (const QQuickItem *item : std::as_const(items)) {
        if (!item->isVisible() || !(item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput"))) {
            continue;
        }
        // Clipped to the window, so the part of a control that lies outside it cannot count as
        // covered. Rectangles that only share an edge do not intersect, nor does an empty `rect`.
        const QRectF bounds = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & windowRect;
        if (bounds.intersects(rect)) {
            const QQuickItem *named = item;
            // Climbs to the nearest ancestor with a name; the class name stands in when there is
            // none.
            while (named && named->objectName().isEmpty()) {
                named = named->parentItem();
            }
            covered.append(named ? named->objectName() : QString::fromLatin1(item->metaObject()->className()));
        }
    }
    return covered;
}

} // namespace NoticeProbe
