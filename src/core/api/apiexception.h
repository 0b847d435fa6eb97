#pragma once

#include <QString>
#include <exception>
#include <optional>

// A failure meant for the person: the message is ready to show as it stands.
// Screens catch this type and nothing else.
class ApiException : public std::exception
{
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt)
        : m_message(std::move(message))
        , m_statusCode(statusCode)
        , m_what(m_message.toStdString())
    {
    }

    [[nodiscard]] const QString &message() const { return m_message; }
    // The HTTP status of the failed answer; absent when no answer came.
    [[nodiscard]] std::optional<int> statusCode() const { return m_statusCode; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    std::string m_what;
};
