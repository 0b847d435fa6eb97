#include "platform/schemehandlerquery.h"

#include <QCoroProcess>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The freedesktop tools know the handlers: xdg-mime answers with the desktop
// entry of the default one, or nothing.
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
