#pragma once

#include "platform/urllauncher.h"

// Opens URIs through the desktop's handlers (QDesktopServices), after asking
// the system whether any handler is registered for the URI's scheme
// (schemeMayHaveHandler: xdg-mime on Linux, the shell's associations on Windows).
class DesktopUrlLauncher final : public UrlLauncher
{
    Q_OBJECT

public:
    using UrlLauncher::UrlLauncher;

    QCoro::Task<bool> open(QUrl uri) override;
};
