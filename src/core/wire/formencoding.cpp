/*
 * Reads and writes key=value pairs joined by '&'. Parsing stores through setFormParameter(), so a
 * repeated key keeps its first place and its last value: "a=1&b=2&a=3" gives a=3, then b=2.
 */
#include "wire/formencoding.h"

#include <QUrl>

namespace
{
QString decode(QByteArray encoded)
{
    // The plus signs go first; after decoding, a literal plus sent as "%2B" would become a space
    // too.
    return QUrl::fromPercentEncoding(encoded.replace('+', ' '));
}

QByteArray encode(const QString &text)
{
    return QUrl::toPercentEncoding(text).replace("%20", "+");
}
}

FormParameters parseFormQuery(const QByteArray &encodedQuery)
{
    FormParameters parameters;
    for (const QByteArray &pair : encodedQuery.split('&')) {
        if (pair.isEmpty() || pair.startsWith('=')) {
            continue;
        }
        // Only the first '=' splits: "a=b=c" gives the value "b=c".
        const qsizetype equals = pair.indexOf('=');
        const QString key = decode(equals < 0 ? pair : pair.left(equals));
        const QString value = equals < 0 ? QString() : decode(pair.mid(equals + 1));
        setFormParameter(parameters, key, value);
    }
    return parameters;
}

QByteArray writeFormQuery(const FormParameters &parameters)
{
    QByteArrayList pairs;
    for (const auto &[key, value] : parameters) {
        // An empty value is written as the bare key, so "a=" comes back as "a".
        pairs.append(value.isEmpty() ? encode(key) : encode(key) + '=' + encode(value));
    }
    return pairs.join('&');
}

void setFormParameter(FormParameters &parameters, const QString &key, const QString &value)
{
    for (auto &parameter : parameters) {
        if (parameter.first == key) {
            parameter.second = value;
            return;
        }
    }
    parameters.append({key, value});
}
