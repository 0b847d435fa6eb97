#pragma once

#include "platform/clipboard.h"

// The clipboard of the running desktop session, through Qt's application clipboard.
class SystemClipboard final : public Clipboard
{
    Q_OBJECT

public:
    using Clipboard::Clipboard;

    QCoro::Task<> setText(QString text) override;
};
