/*
 * Writes an ordered list of key and value pairs as compact JSON text, or copies it into a
 * QJsonObject.
 */
#include "wire/jsonmembers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace
{
// QJsonDocument writes only arrays and objects; a one-element array around a
// value gives its escaped JSON text.
QByteArray jsonText(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the array's brackets: ["a"] is 5 bytes, so mid(1, 3) leaves "a" with its quotes.
    return array.mid(1, array.size() - 2);
}
}

JsonMembers::JsonMembers(std::initializer_list<QPair<QString, QJsonValue>> members)
    : m_members(members)
{
}

void JsonMembers::append(const QString &key, const QJsonValue &value)
{
    m_members.append({key, value});
}

QByteArray JsonMembers::toJson() const
{
    QByteArray text = "{";
    for (const auto &[key, value] : m_members) {
        // Before the first member the text holds only the brace, so no comma is written.
        if (text.size() > 1) {
            text += ',';
        }
        text += jsonText(key) + ':' + jsonText(value);
    }
    return text + '}';
}

QJsonObject JsonMembers::toObject() const
{
    QJsonObject object;
    for (const auto &[key, value] : m_members) {
        // A repeated key ends with its last value here, while toJson() writes it each time.
        object.insert(key, value);
    }
    return object;
}
