#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

// A message's "id" as the client compares it and sends it back, read once:
// the service's text, or a whole number's decimal text, so that 5 and "5"
// are the same message wherever messages are matched. Absent, null or any
// other value is no id; messages without one cannot be told apart.
class MessageId
{
public:
    MessageId() = default;
    [[nodiscard]] static MessageId of(const QJsonValue &value);

    [[nodiscard]] bool isValid() const { return m_valid; }
    // "" when there is no id.
    [[nodiscard]] const QString &text() const { return m_text; }

    bool operator==(const MessageId &other) const = default;

private:
    bool m_valid = false;
    QString m_text;
};

inline size_t qHash(const MessageId &id, size_t seed = 0)
{
    return qHashMulti(seed, id.isValid(), id.text());
}
