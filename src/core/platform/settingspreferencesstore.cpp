/*
 * Keeps preferences as text in one QSettings object and turns its error status into StorageError.
 * Writes are left to QSettings' own timing, while a removal is flushed at once.
 */
#include "platform/settingspreferencesstore.h"

#include "platform/storageerror.h"

using namespace Qt::StringLiterals;

SettingsPreferencesStore::SettingsPreferencesStore() = default;

std::optional<QString> SettingsPreferencesStore::value(const QString &key) const
{
    if (m_settings.status() == QSettings::AccessError) {
        throw StorageError(u"Preferences cannot be read: %1"_s.arg(m_settings.fileName()));
    }
    // Asked first so that a stored empty string comes back as a value and only an absent key as
    // nullopt.
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    return m_settings.value(key).toString();
}

void SettingsPreferencesStore::setValue(const QString &key, const QString &value)
{
    // Written out by QSettings itself, soon and at exit: a value written
    // often costs no disk write each time.
    m_settings.setValue(key, value);
    if (m_settings.status() != QSettings::NoError) {
        throw StorageError(u"Preferences cannot be written: %1"_s.arg(m_settings.fileName()));
    }
}

void SettingsPreferencesStore::remove(const QString &key)
{
    if (!m_settings.contains(key)) {
        return;
    }
    m_settings.remove(key);
    // Forces the removal out now, so that the status checked next covers the write to storage as
    // well.
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError) {
        throw StorageError(u"Preferences cannot be written: %1"_s.arg(m_settings.fileName()));
    }
}
