/*
 * Decides whether a registered command line is kept, by extracting its program and looking for
 * that file on disk.
 */
#include "platform/windows/windowsregisteredcommand.h"

#include <QFileInfo>

QString WindowsRegisteredCommand::programOf(const QString &command)
{
    const QString trimmed = command.trimmed();
    if (trimmed.startsWith(u'"')) {
        const qsizetype end = trimmed.indexOf(u'"', 1);
        // An unclosed quote yields no program, so mayStay refuses such a command unless it equals
        // ours.
        return end < 0 ? QString() : trimmed.mid(1, end - 1);
    }
    return trimmed.section(u' ', 0, 0);
}

bool WindowsRegisteredCommand::mayStay(const QString &command, const QString &ours)
{
    if (command == ours) {
        return true;
    }
    const QString program = programOf(command);
    return !program.isEmpty() && QFileInfo(program).isFile();
}
