#pragma once

#include <QString>

// Makes this copy of the client the handler of mingjiujiu:// links for the
// person using it: HKCU\Software\Classes\mingjiujiu, no administrator rights.
// Windows then starts "<executable>" "<link>" for every link, which hands the
// link to the running client.
namespace WindowsLinkScheme
{
// The open command registered for `executable` (a Windows path).
[[nodiscard]] QString openCommand(const QString &executable);
// The open command registered now; empty when the scheme is not registered.
[[nodiscard]] QString registeredCommand();
// Writes the registration when it is missing or names a program that no
// longer exists. Another copy that is still there keeps it: a portable copy
// run once must not take links away from the installed client, and the
// installer registers its own copy. False when the registry refused it.
bool ensureRegistered(const QString &executable);
}
