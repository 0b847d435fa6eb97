/*
 * Normalises redirect URIs for comparison and sets parameters in their query. withParameters()
 * edits the raw encoded query pair by pair, decoding keys just to compare them, so unrelated pairs
 * are not re-encoded.
 */
#include "authorization/redirecturi.h"

#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace RedirectUri
{

std::optional<QString> normalise(const QString &text)
{
    if (text.isEmpty() || text.size() > 2048)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme().isEmpty() || url.hasFragment())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

namespace
{

QString decodedKey(const QString &rawPair)
{
    QString key = rawPair.section(u'=', 0, 0);
    // Done before percent-decoding, so "%2B" in a key still ends up as a plus.
    key.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(key.toUtf8());
}

QString encode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString withParameters(const QString &uri, const QList<QPair<QString, QString>> &parameters)
{
    QUrl url(uri, QUrl::StrictMode);
    QStringList pairs;
    const QString rawQuery = url.query(QUrl::FullyEncoded);
    if (!rawQuery.isEmpty())
        pairs = rawQuery.split(u'&', Qt::SkipEmptyParts);

    // Setting code=9 and state=s in "code=1&x=2&code=3" gives "code=9&x=2&state=s".
    for (const auto &[key, value] : parameters) {
        const QString pair = encode(key) + u'=' + encode(value);
        qsizetype first = -1;
        for (qsizetype i = 0; i < pairs.size();) {
            if (decodedKey(pairs.at(i)) != key) {
                ++i;
                continue;
            }
            if (first < 0) {
                first = i;
                pairs[i] = pair;
                ++i;
            } else {
                // The index stays put, because the next pair has moved into this place.
                pairs.removeAt(i);
            }
        }
        if (first < 0)
            pairs.append(pair);
    }
    url.setQuery(pairs.join(u'&'), QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace RedirectUri
