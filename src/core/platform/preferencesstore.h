#pragma once

#include <QString>
#include <optional>

// The plain preferences store, for what is no secret. Older versions kept the
// session here; that copy is read once to move it into the secure store, and
// then emptied. Throws StorageError when it cannot be read or written.
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;
    [[nodiscard]] virtual std::optional<QString> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};
