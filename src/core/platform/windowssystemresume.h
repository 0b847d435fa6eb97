#pragma once

#include "platform/systemresume.h"

#include <QAbstractNativeEventFilter>

// Wake-ups as Windows announces them: WM_POWERBROADCAST with
// PBT_APMRESUMEAUTOMATIC, which every top-level window receives on every
// resume (the main window too while it is hidden to the tray), seen through a
// native event filter on the application.
class WindowsSystemResume final : public SystemResume, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit WindowsSystemResume(QObject *parent = nullptr);
    ~WindowsSystemResume() override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
};
