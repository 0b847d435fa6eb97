#pragma once

#include <QString>
#include <stdexcept>

// The exchange failed after a connection was made: TLS or HTTP protocol trouble.
class TransportError : public std::runtime_error
{
public:
    explicit TransportError(const QString &what)
        : std::runtime_error(what.toStdString())
    {
    }
};
