/*
 * Random bytes come from libsodium and leave as text, while hashing and comparison work on values
 * that already exist.
 */
#include "common/securerandom.h"

#include <QCryptographicHash>
#include <sodium.h>

namespace SecureRandom
{

QByteArray base64Url(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString token(int bytes)
{
    // The buffer starts uninitialized and is filled whole before encoding; the default 32 bytes
    // give 43 characters, 44 in base64 less one "=".
    QByteArray buffer(bytes, Qt::Uninitialized);
    randombytes_buf(buffer.data(), size_t(buffer.size()));
    return QString::fromLatin1(base64Url(buffer));
}

QString digits(int count)
{
    QString result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The leading digit is 1 to 9, later ones 0 to 9, each evenly distributed.
        const uint32_t digit = i == 0 ? 1 + randombytes_uniform(9) : randombytes_uniform(10);
        result.append(QChar(u'0' + digit));
    }
    return result;
}

QString hex(int bytes)
{
    QByteArray buffer(bytes, Qt::Uninitialized);
    randombytes_buf(buffer.data(), size_t(buffer.size()));
    return QString::fromLatin1(buffer.toHex());
}

QString tokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // sodium_memcmp takes one length for both buffers, so unequal sizes must leave here.
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace SecureRandom
