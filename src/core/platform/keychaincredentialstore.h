#pragma once

#include "platform/securecredentialstore.h"

// Secrets in the system keyring (the Secret Service on Linux, the credential
// manager on Windows). Never falls back to a plain file: without a keyring
// every call fails with StorageError.
class KeychainCredentialStore final : public SecureCredentialStore
{
public:
    explicit KeychainCredentialStore(QString service);

    // The name the library files every item of this store under.
    [[nodiscard]] QString service() const { return m_service; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};
