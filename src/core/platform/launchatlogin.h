#pragma once

// Whether the client starts with the person's session, in the background
// (`tovana --background`): the desktop's autostart entry on Linux, the Run
// key on Windows. Each question reads the system anew, since the person may
// change it there too.
class LaunchAtLogin
{
public:
    virtual ~LaunchAtLogin() = default;

    [[nodiscard]] virtual bool isEnabled() const = 0;
    // Throws StorageError when the system refuses; nothing half-written is left.
    virtual void setEnabled(bool enabled) = 0;
};
