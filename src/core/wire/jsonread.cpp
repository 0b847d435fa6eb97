/*
 * Reads members of a JSON object by key and checks their type before converting them. The three
 * required readers share one check, which throws with the key's name; the integer reader has its
 * own, since it accepts absence.
 */
#include "wire/jsonread.h"

#include "wire/serviceformaterror.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace
{
QJsonValue require(const QJsonObject &object, const QString &key, QJsonValue::Type type, const char *typeName)
{
    const QJsonValue value = object.value(key);
    // A missing key gives Undefined, which matches none of the types asked for, so it throws too.
    if (value.type() != type) {
        throw ServiceFormatError(u"\"%1\" is not %2"_s.arg(key, QLatin1String(typeName)));
    }
    return value;
}
}

QJsonObject requireObject(const QJsonObject &object, const QString &key)
{
    return require(object, key, QJsonValue::Object, "an object").toObject();
}

QString requireString(const QJsonObject &object, const QString &key)
{
    return require(object, key, QJsonValue::String, "a text").toString();
}

QJsonArray requireArray(const QJsonObject &object, const QString &key)
{
    return require(object, key, QJsonValue::Array, "an array").toArray();
}

int optionalInt(const QJsonObject &object, const QString &key, int fallback)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return fallback;
    }
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    // 3.0 passes and 3.5 throws, as its floor is 3.
    if (!value.isDouble() || number != std::floor(number)) {
        throw ServiceFormatError(u"\"%1\" is not an integer"_s.arg(key));
    }
    return static_cast<int>(number);
}
