#pragma once

#include "platform/urllauncher.h"

// Opens URIs through the desktop's handlers (QDesktopServices). On desktops
// with the freedesktop tools it first asks xdg-mime whether any handler is
// registered for a URI's scheme: Qt only reports whether it could start
// xdg-open, so without that question a scheme nobody handles would read as
// opened and the person would never be offered the link to copy.
class DesktopUrlLauncher final : public UrlLauncher
{
    Q_OBJECT

public:
    using UrlLauncher::UrlLauncher;

    QCoro::Task<bool> open(QUrl uri) override;
};
