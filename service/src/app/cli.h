#pragma once

#include <QStringList>

// The tovana-service command line: serve, add-app, seed-demo and pkce. Exit codes:
// 0 success, 1 the command failed, 2 the command line was wrong.
namespace Cli
{

enum ExitCode { Success = 0, Failure = 1, Usage = 2 };

// `arguments` as QCoreApplication::arguments() gives them, program first.
// "serve" runs the event loop of the existing QCoreApplication.
int run(const QStringList &arguments);

} // namespace Cli
