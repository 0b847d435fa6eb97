#pragma once

#include "platform/launchatlogin.h"

#include <QString>

// The session starts the client through a desktop entry in
// $XDG_CONFIG_HOME/autostart (the XDG autostart rules every desktop follows):
// present and not hidden means on; off removes it.
class XdgAutostart final : public LaunchAtLogin
{
public:
    // `program` is the executable the entry starts (normally this one's).
    explicit XdgAutostart(QString program);

    [[nodiscard]] bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    // Where the entry lives, and what it holds for `program`.
    [[nodiscard]] static QString entryPath();
    [[nodiscard]] static QByteArray entryFor(const QString &program);

private:
    QString m_program;
};
