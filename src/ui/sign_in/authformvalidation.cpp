#include "sign_in/authformvalidation.h"

using namespace Qt::StringLiterals;

namespace
{
constexpr qsizetype minimumPasswordLength = 8;
}

AuthFormErrors validateAuthForm(const AuthFormInput &input)
{
    AuthFormErrors errors;
    if (input.registering && input.displayName.trimmed().isEmpty()) {
        errors.displayName = u"请输入你的称呼"_s;
    }
    const QString identifier = input.identifier.trimmed();
    if (input.registering) {
        // Only a plain sanity check; the service judges the address.
        if (!identifier.contains(u'@')) {
            errors.identifier = u"请输入正确邮箱"_s;
        }
    } else if (identifier.isEmpty()) {
        errors.identifier = u"请输入用户名或邮箱"_s;
    }
    // Counted in UTF-16 code units, spaces included.
    if (input.password.size() < minimumPasswordLength) {
        errors.password = u"密码至少 8 位"_s;
    }
    return errors;
}
