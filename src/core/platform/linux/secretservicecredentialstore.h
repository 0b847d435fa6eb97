#pragma once

#include "platform/keychaincredentialstore.h"

#include <QDBusConnection>
#include <chrono>
#include <memory>

// The keychain library's store with a faster batch read: the library runs its
// jobs one after another and each of its lookups is several round trips, so
// readMany() asks the Secret Service on D-Bus directly for the items the
// library wrote (schema org.qt.keychain: user = key, server = service,
// type = plaintext), every search at once and then one GetSecrets. Whatever
// that path cannot read (a locked item, a call the service refuses) is read
// through the library, which prompts and reports as it always does; a
// service that takes the calls and never answers is reported at once, since
// the library would wait for it again, key after key.
// Writes and removals are the library's.
class SecretServiceCredentialStore final : public SecureCredentialStore
{
public:
    // `answerLimit`: how long each call waits for the service; D-Bus's own
    // default, shorter only in tests.
    SecretServiceCredentialStore(std::unique_ptr<KeychainCredentialStore> library, QDBusConnection bus,
                                 std::chrono::milliseconds answerLimit = std::chrono::seconds(25));

    // Whether the keychain library keeps its items in the Secret Service in
    // this session. It prefers KWallet on KDE, so there it is left alone.
    static bool libraryUsesSecretService();

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readMany(QStringList keys) override;

private:
    struct DirectRead {
        QMap<QString, QString> values;
        QStringList unread; // locked, or refused by the service: for the library
        bool silent = false; // the service took the calls and never answered
    };
    static QCoro::Task<DirectRead> readDirectly(QDBusConnection bus, int answerLimitMs, QString service, QStringList keys);

    // Shared with a batch read under way, which may outlive the store.
    std::shared_ptr<KeychainCredentialStore> m_library;
    QDBusConnection m_bus;
    std::chrono::milliseconds m_answerLimit;
};
