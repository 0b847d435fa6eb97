/*
 * Reads the account fields out of a JSON object and derives from them the name and the single
 * avatar character to show, each with a fixed fallback.
 */
#include "api/profile.h"

using namespace Qt::StringLiterals;

Profile Profile::fromJson(const QJsonObject &data)
{
    return {
        .account = data.value(u"account").toString(),
        .displayName = data.value(u"display_name").toString(),
        .email = data.value(u"email").toString(),
    };
}

QString Profile::shownName() const
{
    if (const QString name = displayName.trimmed(); !name.isEmpty()) {
        return name;
    }
    if (const QString address = email.trimmed(); !address.isEmpty()) {
        return address.section(u'@', 0, 0);
    }
    return u"鸣啾啾用户"_s;
}

QString Profile::initialOf(const QString &text)
{
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        return u"鸣"_s;
    }
    // QString counts UTF-16 units, so a character such as an emoji takes two; cutting after one
    // would leave half a pair.
    const bool pair = name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate();
    return name.left(pair ? 2 : 1);
}
