#pragma once

#include <QObject>
#include <exception>
#include <optional>

// A yes-or-no outcome of work that runs apart from those who wait for it:
// the work settles it once, and every waiter reads the same answer. Waiters
// wait for settled(); the work holds it by QPointer, since a waiter that owns
// it may be gone before the work ends.
class PendingOutcome : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void settle(bool value, std::exception_ptr error)
    {
        m_value = value;
        m_error = error;
        Q_EMIT settled();
    }

    [[nodiscard]] bool isSettled() const { return m_value.has_value(); }

    // The outcome; rethrows what ended the work when it did not end normally.
    [[nodiscard]] bool value() const
    {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        return m_value.value_or(false);
    }

Q_SIGNALS:
    void settled();

private:
    std::optional<bool> m_value;
    std::exception_ptr m_error;
};
