#pragma once

#include "platform/systemresume.h"

// Wake-ups as systemd-logind announces them on the system bus. Without a
// system bus or logind it simply never reports one.
class LogindSystemResume final : public SystemResume
{
    Q_OBJECT

public:
    explicit LogindSystemResume(QObject *parent = nullptr);

private Q_SLOTS:
    void onPrepareForSleep(bool goingToSleep);
};
