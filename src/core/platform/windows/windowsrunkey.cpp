/*
 * Turns launch at login on and off through two per-user registry values of the same name: the Run
 * command and Task Manager's approval mark. Reading needs the command to be present and the mark,
 * if there is one, to be even. Switching on writes the command first and then drops the mark. A
 * failure to write or delete the command is thrown as StorageError.
 */
#include "platform/windows/windowsrunkey.h"

#include "platform/storageerror.h"

#include <QDir>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace
{
constexpr const wchar_t *runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t *approvedKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

QString describe(LSTATUS status)
{
    return u"the registry answered %1"_s.arg(status);
}
}

WindowsRunKey::WindowsRunKey(QString program)
    : m_program(std::move(program))
{
}

QString WindowsRunKey::commandFor(const QString &program)
{
    return u"\"%1\" --background"_s.arg(QDir::toNativeSeparators(program));
}

bool WindowsRunKey::isEnabled() const
{
    // No buffer is passed: only the value's presence counts, whatever its type or the program it
    // names.
    if (RegGetValueW(HKEY_CURRENT_USER, runKey, valueName, RRF_RT_ANY, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // Twelve bytes; an odd first byte (3) is Task Manager's "disabled".
    BYTE approval[12] = {};
    DWORD size = sizeof(approval);
    if (RegGetValueW(HKEY_CURRENT_USER, approvedKey, valueName, RRF_RT_REG_BINARY, nullptr, approval, &size) == ERROR_SUCCESS && size > 0) {
        // A first byte of 2 gives 0 here, so enabled; 3 gives 1, so disabled.
        return (approval[0] & 1) == 0;
    }
    return true;
}

void WindowsRunKey::setEnabled(bool enabled)
{
    if (!enabled) {
        const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey, valueName);
        // A value that is already absent is the wanted state, so switching off twice succeeds.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
            throw StorageError(describe(status));
        }
        return;
    }
    const QString command = commandFor(m_program);
    // One value, written whole or not at all.
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, runKey, valueName, REG_SZ, command.utf16(), DWORD((command.size() + 1) * sizeof(char16_t)));
    if (status != ERROR_SUCCESS) {
        throw StorageError(describe(status));
    }
    // A mark Task Manager left would keep it off.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, approvedKey, valueName);
}
