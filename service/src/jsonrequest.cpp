/*
 * Parses a request body into a JSON object and reads string members from it, throwing a 400 at the
 * first thing wrong. object() runs once on the body, and its result is then passed to
 * requiredString() or optionalString() for each member.
 */
#include "jsonrequest.h"

#include "apierror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace JsonRequest
{

QJsonObject object(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        throw ApiError::badRequest(QStringLiteral("请求内容不能为空"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt only parses arrays and objects at the top; a lone scalar is
        // still JSON, just not the object we need.
        QJsonParseError wrappedError;
        // For example, true becomes [true], one item, and is reported as not an object; 1,2
        // becomes [1,2], two items, and is reported as invalid JSON.
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &wrappedError);
        if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            throw ApiError::badRequest(QStringLiteral("请求内容必须是 JSON 对象"));
        throw ApiError::badRequest(QStringLiteral("请求内容不是有效的 JSON"));
    }
    if (!document.isObject())
        throw ApiError::badRequest(QStringLiteral("请求内容必须是 JSON 对象"));
    return document.object();
}

QString requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // value() gives undefined for an absent key, and an explicit null counts as missing too. An
    // empty string passes.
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
