#pragma once

#include <QString>

// Command lines the client registers for Windows to start it (a link's open
// command, the notifications' activator): another copy's registration is
// taken over only once the program it names is gone.
namespace WindowsRegisteredCommand
{
// The program `command` starts: the quoted first part, or the text up to the
// first space; empty when there is none.
[[nodiscard]] QString programOf(const QString &command);
// Whether a registration holding `command` can be left as it is for this copy:
// it starts `ours`, or another program that is still there.
[[nodiscard]] bool mayStay(const QString &command, const QString &ours);
}
