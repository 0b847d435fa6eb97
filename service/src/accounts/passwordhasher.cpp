/*
 * Wraps libsodium's password hashing: `hash` makes a salted string that carries its own
 * parameters, and `verify` checks against it. The methods change no members, so worker threads can
 * share one hasher.
 */
#include "accounts/passwordhasher.h"

#include <QByteArray>
#include <sodium.h>
#include <stdexcept>

PasswordHasher::PasswordHasher(Cost cost)
    : m_opsLimit(cost == Cost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN)
    , m_memLimit(cost == Cost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN)
{
    // A repeated initialisation returns 1, so only negative values are failures.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    // Needs the limits and libsodium ready. Made at this hasher's cost, so burning matches
    // verifying its own hashes.
    m_dummyHash = hash(QStringLiteral("not a password anyone uses"));
}

QString PasswordHasher::hash(const QString &password) const
{
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), size_t(utf8.size()), m_opsLimit, m_memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return QString::fromLatin1(out);
}

bool PasswordHasher::verify(const QString &password, const QString &storedHash) const
{
    const QByteArray utf8 = password.toUtf8();
    const QByteArray stored = storedHash.toLatin1();
    // The size limit leaves room for the terminating zero.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

void PasswordHasher::burnVerification(const QString &password) const
{
    (void)verify(password, m_dummyHash);
}
