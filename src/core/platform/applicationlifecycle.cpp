/*
 * Emits resumed() whenever the application's state changes to active.
 */
#include "platform/applicationlifecycle.h"

#include <QGuiApplication>

GuiApplicationLifecycle::GuiApplicationLifecycle(QObject *parent)
    : ApplicationLifecycle(parent)
{
    // The QGuiApplication must already exist when this object is built.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            Q_EMIT resumed();
        }
    });
}
