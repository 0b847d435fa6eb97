#pragma once

#include "platform/urllauncher.h"

class DesktopUrlLauncher final : public UrlLauncher
{
public:
    QCoro::Task<bool> open(QUrl uri) override;
};
