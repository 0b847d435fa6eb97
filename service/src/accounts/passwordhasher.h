#pragma once

#include <QString>

// Argon2id password hashes in libsodium's self-describing string form. The
// cost is a constructor choice so tests can run with the minimum while the
// service uses the interactive defaults; verification reads the cost from the
// stored string, so both kinds of hash verify with one hasher.
class PasswordHasher
{
public:
    enum class Cost { Interactive, Minimum };

    explicit PasswordHasher(Cost cost = Cost::Interactive);

    // Throws std::runtime_error when libsodium cannot get the memory.
    [[nodiscard]] QString hash(const QString &password) const;
    [[nodiscard]] bool verify(const QString &password, const QString &storedHash) const;

    // Spends the time of one verification without a stored hash, so a sign-in
    // for an unknown name takes as long as one with a wrong password.
    void burnVerification(const QString &password) const;

private:
    unsigned long long m_opsLimit;
    size_t m_memLimit;
    QString m_dummyHash;
};
