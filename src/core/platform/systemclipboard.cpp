/*
 * Sets the text during the call; the returned task is already finished.
 */
#include "platform/systemclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

QCoro::Task<> SystemClipboard::setText(QString text)
{
    QGuiApplication::clipboard()->setText(text);
    co_return;
}
