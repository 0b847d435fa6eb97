#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The operating system's secret storage, seen as text keys and text values.
// Every operation throws StorageError when the store cannot be used.
class SecureCredentialStore
{
public:
    virtual ~SecureCredentialStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};
