/*
 * Starts a detached copy of the program with the software renderer set in its environment, unless
 * this process already draws with it.
 */
#include "app/graphicsfallback.h"

#include "logging/logcategories.h"

#include <QCoreApplication>
#include <QProcess>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

bool restartOnSoftwareRenderer(const QString &reason)
{
    // Ends the chain of restarts: the copy started below gets here if its graphics fail as well.
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::Software) {
        qCCritical(lcShell).noquote() << "the software renderer failed too:" << reason;
        return false;
    }
    qCWarning(lcShell).noquote() << "graphics failed, starting again with the software renderer:" << reason;
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    // The first argument is the program's own path, which setProgram() already supplies.
    process.setArguments(QCoreApplication::arguments().mid(1));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
    process.setProcessEnvironment(environment);
    if (!process.startDetached()) {
        qCCritical(lcShell).noquote() << "could not start again:" << process.errorString();
        return false;
    }
    return true;
}
