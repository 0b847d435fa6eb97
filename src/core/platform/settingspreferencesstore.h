/*
 * Wraps one default-constructed QSettings, which takes its organization and application names from
 * QCoreApplication, so those must be set before this store is made.
 */
#pragma once

#include "platform/preferencesstore.h"

#include <QSettings>

// Preferences in QSettings' native place for this application.
class SettingsPreferencesStore final : public PreferencesStore
{
public:
    SettingsPreferencesStore();

    [[nodiscard]] std::optional<QString> value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    mutable QSettings m_settings;
};
