/*
 * Opens one QML screen in a window of its own and finds items and their places in it. The view
 * owns the root item, so items found in it must not be used after the view is gone.
 */
#include "screenview.h"

#include <QQmlEngine>
#include <QTest>

using namespace Qt::StringLiterals;

std::unique_ptr<QQuickView> showScreen(const QString &file, QSize size, const QVariantMap &properties)
{
    auto view = std::make_unique<QQuickView>();
    // Where the module's qmldir lies, as the application adds it.
    view->engine()->addImportPath(u"qrc:/qt/qml"_s);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Must come before setSource, which creates the root object with these values.
    view->setInitialProperties(properties);
    view->setSource(QUrl(u"qrc:/qt/qml/Tovana/"_s + file));
    if (!view->errors().isEmpty() || !view->rootObject()) {
        qWarning() << view->errors();
        return nullptr;
    }
    view->resize(size);
    view->show();
    // A window that is not exposed in time gives null too, without a message from here.
    if (!QTest::qWaitForWindowExposed(view.get())) {
        return nullptr;
    }
    return view;
}

QRectF geometryIn(const QQuickItem *item, const QQuickItem *ancestor)
{
    return item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
}

QQuickItem *findInScene(const QQuickItem *root, const QString &name)
{
    for (QQuickItem *item : root->findChildren<QQuickItem *>(name)) {
        if (item->window()) {
            return item;
        }
    }
    return nullptr;
}
