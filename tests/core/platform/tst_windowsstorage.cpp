/*
 * Runs the stored sign-in through the real Credential Manager and registry: write, read back,
 * remove, and the clearing done before an uninstall. awaitTask gives each store call's result
 * before the next step starts, so the steps keep their order. The credential tests use a random
 * store name, while the registry tests share one fixed key, which they reach both by its path and
 * through SettingsPreferencesStore.
 */
#include "awaittask.h"
#include "platform/clock.h"
#include "platform/keychaincredentialstore.h"
#include "platform/settingspreferencesstore.h"
#include "session/uninstallpreparation.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

// Where the client keeps its session on Windows: the tokens in the Credential
// Manager, and an older client's plain copy in the registry, under the
// application's names.
class WindowsStorageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Both names must be set before a SettingsPreferencesStore is made: QSettings builds its
        // default key from them, Software\Tovana\tovana under the current user, which is the path
        // the tests below write to directly.
        QCoreApplication::setOrganizationName(u"Tovana"_s);
        QCoreApplication::setApplicationName(u"tovana"_s);
    }

    void credentialsGoThroughTheCredentialManager()
    {
        // The random name keeps these entries apart from a real client's and from earlier runs, so
        // the first read finds nothing.
        KeychainCredentialStore store(u"tovana-test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
        QCOMPARE(awaitTask(store.read(u"access_token"_s)), std::nullopt);
        awaitTask(store.write(u"access_token"_s, u"令牌-A1"_s));
        awaitTask(store.write(u"refresh_token"_s, u"R1"_s));
        QCOMPARE(awaitTask(store.read(u"access_token"_s)), std::optional(u"令牌-A1"_s));
        // Writing an existing key replaces its value: the next read gives A2, no longer 令牌-A1.
        awaitTask(store.write(u"access_token"_s, u"A2"_s));
        QCOMPARE(awaitTask(store.read(u"access_token"_s)), std::optional(u"A2"_s));
        awaitTask(store.remove(u"access_token"_s));
        QCOMPARE(awaitTask(store.read(u"access_token"_s)), std::nullopt);
        QCOMPARE(awaitTask(store.read(u"refresh_token"_s)), std::optional(u"R1"_s));
        // Removing what is not there is no failure.
        awaitTask(store.remove(u"access_token"_s));
        awaitTask(store.remove(u"refresh_token"_s));
    }

    // What `tovana --uninstall` leaves of a sign-in: nothing, in the
    // Credential Manager as in the registry's older copy. No client runs here.
    void uninstallPreparationRemovesTheStoredSignIn()
    {
        KeychainCredentialStore store(u"tovana-test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
        const QStringList keys{u"access_token"_s, u"refresh_token"_s, u"session_last_renewed_at"_s};
        for (const QString &key : keys) {
            awaitTask(store.write(key, u"stored "_s + key));
        }
        QSettings registry(u"HKEY_CURRENT_USER\\Software\\Tovana\\tovana"_s, QSettings::NativeFormat);
        // The same key name now stands in both places, so the preparation has to clear the
        // registry as well as the store.
        registry.setValue(u"refresh_token"_s, u"legacy-R"_s);
        registry.sync();
        SettingsPreferencesStore preferences;
        SystemClock clock;

        // A fresh random name, so that no running client can answer to it.
        const QString nobodyListens = u"tovana-test-nobody-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(awaitTask(prepareForUninstall(nobodyListens, &store, &preferences, &clock), 30000));
        for (const QString &key : keys) {
            QCOMPARE(awaitTask(store.read(key)), std::nullopt);
        }
        // The removal went through another object, so sync before looking at the key again.
        registry.sync();
        QVERIFY(!registry.contains(u"refresh_token"_s));
    }

    void theOlderCopyIsReadFromTheRegistryAndRemoved()
    {
        QSettings registry(u"HKEY_CURRENT_USER\\Software\\Tovana\\tovana"_s, QSettings::NativeFormat);
        registry.setValue(u"access_token"_s, u"legacy-A"_s);
        registry.setValue(u"session_last_renewed_at"_s, u"2026-12-01T08:00:00.000"_s);
        registry.sync();

        SettingsPreferencesStore preferences;
        QCOMPARE(preferences.value(u"access_token"_s), std::optional(u"legacy-A"_s));
        // A missing key reads as nullopt, not as an empty string. This test writes no
        // refresh_token and expects none to be there when it starts.
        QCOMPARE(preferences.value(u"refresh_token"_s), std::nullopt);
        preferences.remove(u"access_token"_s);
        preferences.remove(u"session_last_renewed_at"_s);

        registry.sync();
        QVERIFY(!registry.contains(u"access_token"_s));
        QVERIFY(!registry.contains(u"session_last_renewed_at"_s));
    }
};

QTEST_MAIN(WindowsStorageTest)
#include "tst_windowsstorage.moc"
