#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// What the tovana command line asks for. It is read before the application
// object exists, so asking for the usage or the version needs no display and
// never reaches a client that is already running.
struct CommandLine {
    enum class Action { Run, ShowUsage, ShowVersion, PrepareUninstall, Refuse };

    Action action = Action::Run;
    std::optional<QUrl> link; // the mingjiujiu link to handle
    bool background = false; // start in the tray, without showing the window
    QString problem; // why the command line was refused

    // `arguments` as the program received them, the program's name first.
    [[nodiscard]] static CommandLine parse(const QStringList &arguments);
    [[nodiscard]] static QString usage();
};
