#include "platform/desktopurllauncher.h"

#include <QDesktopServices>

QCoro::Task<bool> DesktopUrlLauncher::open(QUrl uri)
{
    co_return QDesktopServices::openUrl(uri);
}
