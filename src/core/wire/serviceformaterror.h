#pragma once

#include <QString>
#include <stdexcept>

// The service answered with something that is not the agreed JSON shape.
class ServiceFormatError : public std::runtime_error
{
public:
    explicit ServiceFormatError(const QString &what)
        : std::runtime_error(what.toStdString())
    {
    }
};
