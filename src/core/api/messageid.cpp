#include "api/messageid.h"

#include <cmath>

MessageId MessageId::of(const QJsonValue &value)
{
    MessageId id;
    if (value.isString()) {
        id.m_valid = true;
        id.m_text = value.toString();
    } else if (value.isDouble()) {
        // JSON numbers arrive as doubles: only a whole one within 2^53 names a message exactly.
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::abs(number) <= 9007199254740992.0) {
            id.m_valid = true;
            id.m_text = QString::number(qint64(number));
        }
    }
    return id;
}
