#pragma once

#include "controls/transientnotice.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QStringList>

class QQmlEngine;

// The window's notice as a screen test sees it: the notice bar added to a
// window that shows one screen alone, and which of the screen's controls it
// lies over.
namespace NoticeProbe {

// Adds the notice bar to `window`, as the application window has it; owned by the window.
QObject *addHost(QQmlEngine *engine, QQuickWindow *window);

// The bar's rectangle in the window while it shows, else empty.
QRectF shownRect(const QQuickWindow *window);

TransientNotice *notice(QQmlEngine *engine);

// The buttons and text inputs shown in `window` that `rect` covers, by
// object name (or their parent's, for the input inside a field).
QStringList controlsUnder(const QQuickWindow *window, const QRectF &rect);

} // namespace NoticeProbe
