#include "platform/desktopurllauncher.h"

#include "logging/logcategories.h"
#include "platform/schemehandlerquery.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

QCoro::Task<bool> DesktopUrlLauncher::open(QUrl uri)
{
    // Web addresses always have a way out: the system falls back to a browser.
    const bool web = uri.scheme() == u"http"_s || uri.scheme() == u"https"_s;
    if (!web && !co_await schemeMayHaveHandler(uri.scheme())) {
        qCInfo(lcShell) << "no handler is registered for the scheme" << uri.scheme();
        co_return false;
    }
    co_return QDesktopServices::openUrl(uri);
}
