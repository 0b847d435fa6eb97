#include "platform/desktopurllauncher.h"

#include "logging/logcategories.h"

#include <QCoroProcess>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
// False only when xdg-mime is there and answers that no handler takes the
// scheme; without the tool, or without an answer, Qt decides as before.
QCoro::Task<bool> schemeMayHaveHandler(QString scheme)
{
    const QString xdgMime = QStandardPaths::findExecutable(u"xdg-mime"_s);
    if (xdgMime.isEmpty()) {
        co_return true;
    }
    // Built outside the co_await: GCC 12 mishandles braced temporaries there.
    const QStringList arguments{u"query"_s, u"default"_s, u"x-scheme-handler/"_s + scheme};
    QProcess query;
    co_await qCoro(query).start(xdgMime, arguments);
    if (!co_await qCoro(query).waitForFinished(3s) || query.exitStatus() != QProcess::NormalExit) {
        query.kill();
        co_return true;
    }
    co_return !query.readAllStandardOutput().trimmed().isEmpty();
}
}

QCoro::Task<bool> DesktopUrlLauncher::open(QUrl uri)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Web addresses always have a way out: xdg-open falls back to any browser it finds.
    const bool web = uri.scheme() == u"http"_s || uri.scheme() == u"https"_s;
    if (!web && !co_await schemeMayHaveHandler(uri.scheme())) {
        qCInfo(lcShell) << "no handler is registered for the scheme" << uri.scheme();
        co_return false;
    }
#endif
    co_return QDesktopServices::openUrl(uri);
}
