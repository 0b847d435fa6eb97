#pragma once

#include <QObject>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>


// Where a transient notice may float without hiding something the person may
// need: a control is anything reachable with Tab that is shown and enabled,
// as far as it is not scrolled or clipped out of sight. Scroll areas count by
// what they hold, not as a whole.
class NoticePlacement : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Whether `sceneRect` covers any part of a control in the window of `anyItem`.
    Q_INVOKABLE static bool coversControl(QQuickItem *anyItem, const QRectF &sceneRect);
};
