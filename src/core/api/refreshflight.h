#pragma once

#include <QObject>
#include <exception>
#include <optional>

// The one token refresh in flight. Every caller that asks for a refresh while
// it runs waits for this same outcome.
class RefreshFlight : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void finish(bool refreshed, std::exception_ptr error)
    {
        m_refreshed = refreshed;
        m_error = error;
        Q_EMIT finished();
    }

    [[nodiscard]] bool isFinished() const { return m_refreshed.has_value(); }

    // The outcome; rethrows what ended the refresh when it did not finish normally.
    [[nodiscard]] bool outcome() const
    {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        return m_refreshed.value_or(false);
    }

Q_SIGNALS:
    void finished();

private:
    std::optional<bool> m_refreshed;
    std::exception_ptr m_error;
};
