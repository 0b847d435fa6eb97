#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Reads a callback's query the way the application that receives it would:
// every pair in order, "+" as a space, UTF-8 escapes decoded, a pair without
// "=" a key with the empty value, an empty pair or one starting with "=" skipped.
// Kept apart from the client's own form reader so that the fuzz targets do
// not check that reader against itself.
using QueryPairs = QList<QPair<QString, QString>>;

inline QueryPairs readQuery(const QString &encodedQuery)
{
    const auto decode = [](QString text) { return QUrl::fromPercentEncoding(text.replace(u'+', u' ').toUtf8()); };
    QueryPairs pairs;
    for (const QString &pair : encodedQuery.split(u'&')) {
        if (pair.isEmpty() || pair.startsWith(u'=')) {
            continue;
        }
        const qsizetype equals = pair.indexOf(u'=');
        pairs.append({decode(pair.left(equals)), equals < 0 ? QString() : decode(pair.mid(equals + 1))});
    }
    return pairs;
}

// The value the receiving application sees for `key`: its last one.
inline std::optional<QString> lastValue(const QueryPairs &pairs, const QString &key)
{
    std::optional<QString> value;
    for (const auto &[name, text] : pairs) {
        if (name == key) {
            value = text;
        }
    }
    return value;
}
