#pragma once

#include <QString>
#include <stdexcept>

// The secure store or the preferences store could not be read or written.
class StorageError : public std::runtime_error
{
public:
    explicit StorageError(const QString &what)
        : std::runtime_error(what.toStdString())
    {
    }
};
