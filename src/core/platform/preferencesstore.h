#pragma once

#include <QString>
#include <optional>

// The plain preferences store. Older versions kept the session here; it is now
// only read once to move that copy into the secure store, and then emptied.
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;
    [[nodiscard]] virtual std::optional<QString> value(const QString &key) const = 0;
    virtual void remove(const QString &key) = 0;
};
