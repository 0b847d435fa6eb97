#pragma once

#include <QQuickItem>
#include <QQuickView>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <memory>

// What every view test does to look at one screen of the module.

// A fresh window of `size` showing `file` (a path inside the module, such as
// "sign_in/AuthPage.qml") made with `properties`, once it is exposed; null,
// with the errors logged, when the file does not load.
[[nodiscard]] std::unique_ptr<QQuickView> showScreen(const QString &file, QSize size, const QVariantMap &properties = {});

// `item`'s rectangle in the coordinates of `ancestor`.
[[nodiscard]] QRectF geometryIn(const QQuickItem *item, const QQuickItem *ancestor);

// The first item below `root` with this object name that is part of the
// scene (a delegate a view has let go of is not), or null.
[[nodiscard]] QQuickItem *findInScene(const QQuickItem *root, const QString &name);
