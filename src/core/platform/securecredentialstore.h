#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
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

    // The stored values of several keys; a key with no value is left out.
    // Answers once every key has its answer; when any read failed it throws
    // the failure of the first such key in `keys`. This one asks for each key
    // with read(), all at once; a store that can fetch them together does.
    virtual QCoro::Task<QMap<QString, QString>> readMany(QStringList keys);
};
