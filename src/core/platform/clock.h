#pragma once

#include <QDateTime>

// Where "now" comes from. Renewal decisions depend on the local calendar day,
// so tests need to set the time instead of waiting for midnight.
class Clock
{
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    [[nodiscard]] QDateTime now() const override;
};
