#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// Whether a transient notice floats at the top of its window instead of the
// bottom: only where the bottom place would hide something the person may
// need and the top one would not. A control is anything reachable with Tab
// that is shown and enabled, as far as it is not scrolled or clipped out of
// sight. Scroll areas count by what they hold, not as a whole.
class NoticePlacement : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Any item of the window the notice floats in.
    Q_PROPERTY(QQuickItem *area READ area WRITE setArea NOTIFY areaChanged)
    // Whether a notice shows; none is never at the top.
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    // The notice's two places, in the window's coordinates.
    Q_PROPERTY(QRectF bottomRect READ bottomRect WRITE setBottomRect NOTIFY bottomRectChanged)
    Q_PROPERTY(QRectF topRect READ topRect WRITE setTopRect NOTIFY topRectChanged)
    Q_PROPERTY(bool atTop READ isAtTop NOTIFY atTopChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QQuickItem *area() const { return m_area; }
    void setArea(QQuickItem *area);
    [[nodiscard]] bool isActive() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] QRectF bottomRect() const { return m_bottomRect; }
    void setBottomRect(const QRectF &rect);
    [[nodiscard]] QRectF topRect() const { return m_topRect; }
    void setTopRect(const QRectF &rect);
    [[nodiscard]] bool isAtTop() const { return m_atTop; }

    // Whether `sceneRect` covers any part of a control in the window of `anyItem`.
    [[nodiscard]] static bool coversControl(const QQuickItem *anyItem, const QRectF &sceneRect);

Q_SIGNALS:
    void areaChanged();
    void activeChanged();
    void bottomRectChanged();
    void topRectChanged();
    void atTopChanged();

private:
    void followWindow();
    void judge();

    QPointer<QQuickItem> m_area;
    QMetaObject::Connection m_windowChange;
    QMetaObject::Connection m_frames;
    bool m_active = false;
    QRectF m_bottomRect;
    QRectF m_topRect;
    bool m_atTop = false;
};
