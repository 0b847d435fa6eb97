#pragma once

#include "platform/launchatlogin.h"

#include <QString>

// Windows starts the client with the session through a value under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run naming this copy with
// --background. Task Manager's "Disable" keeps the value and marks it off
// under Explorer\StartupApproved\Run: that counts as off, and switching on
// here clears the mark.
class WindowsRunKey final : public LaunchAtLogin
{
public:
    // `program` is the executable the value starts (normally this one's).
    explicit WindowsRunKey(QString program);

    [[nodiscard]] bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    static constexpr const wchar_t *valueName = L"Tovana";
    [[nodiscard]] static QString commandFor(const QString &program);

private:
    QString m_program;
};
