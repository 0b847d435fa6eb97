/*
 * Turns a request body into a JSON object whose text passes TextRules, or throws a 400. object()
 * tests the raw bytes first, then the syntax and the top-level type, and last walks the parsed
 * values with holdsCleanText(). requiredString() and optionalString() read single members of the
 * result and differ only in how they treat an absent or null one.
 */
#include "http/jsonrequest.h"

#include "http/apierror.h"
#include "http/textrules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace
{

// Every text in the value, member names included, is clean.
bool holdsCleanText(const QJsonValue &value)
{
    if (value.isString())
        return TextRules::isClean(value.toString());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) { return holdsCleanText(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!TextRules::isClean(it.key()) || !holdsCleanText(it.value()))
                return false;
        }
    }
    // Numbers, booleans and null hold no text, so they pass, as does an empty object.
    return true;
}

} // namespace

namespace JsonRequest
{

QJsonObject object(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        throw ApiError::badRequest(QStringLiteral("请求内容不能为空"));
    // JSON is UTF-8; Qt's reader would turn a stray byte into a replacement
    // character rather than refuse it.
    if (!TextRules::strictUtf8(body))
        throw ApiError::badRequest(QStringLiteral("请求内容不是有效的 JSON"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt only parses arrays and objects at the top; a lone scalar is
        // still JSON, just not the object we need.
        QJsonParseError wrappedError;
        // The brackets tell two failures apart: 5 becomes [5], one item, so the body was JSON of
        // the wrong type; 1,2 becomes [1,2], two items, and counts as invalid JSON.
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &wrappedError);
        if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            throw ApiError::badRequest(QStringLiteral("请求内容必须是 JSON 对象"));
        throw ApiError::badRequest(QStringLiteral("请求内容不是有效的 JSON"));
    }
    if (!document.isObject())
        throw ApiError::badRequest(QStringLiteral("请求内容必须是 JSON 对象"));
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The message names the top-level member even when the bad text sits deeper, and shows ?
        // for a name that is itself unclean.
        if (!TextRules::isClean(it.key()) || !holdsCleanText(it.value()))
            throw ApiError::badRequest(QStringLiteral("字段包含无效字符：%1").arg(TextRules::isClean(it.key()) ? it.key() : QStringLiteral("?")));
    }
    return object;
}

QString requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        throw ApiError::badRequest(QStringLiteral("缺少字段：%1").arg(key));
    if (!value.isString())
        throw ApiError::badRequest(QStringLiteral("字段类型错误：%1").arg(key));
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ApiError::badRequest(QStringLiteral("字段类型错误：%1").arg(key));
    return value.toString();
}

} // namespace JsonRequest
