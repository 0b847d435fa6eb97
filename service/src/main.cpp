/*
 * Sets the application's name and version, then returns the result of Cli::run as the exit code.
 */
#include "app/cli.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovana-service"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOVANA_VERSION));
    return Cli::run(QCoreApplication::arguments());
}
