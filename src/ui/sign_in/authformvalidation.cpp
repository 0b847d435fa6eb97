#include "sign_in/authformvalidation.h"

#include "controls/passwordrule.h"

using namespace Qt::StringLiterals;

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
    errors.password = passwordProblem(input.password);
    return errors;
}
