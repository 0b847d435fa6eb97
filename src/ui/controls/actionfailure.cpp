/*
 * Turns a caught exception into text for the person, telling service errors from all others by
 * rethrowing them.
 */
#include "controls/actionfailure.h"

#include "api/apiexception.h"
#include "logging/failuredescription.h"
#include "logging/logcategories.h"

using namespace Qt::StringLiterals;

namespace
{
// `failure` must not be null, since rethrowing a null pointer is undefined.
const ApiException *apiException(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        // The exception object lives as long as `failure` does.
        return &error;
    } catch (...) {
        return nullptr;
    }
}
}

QString failureText(const std::exception_ptr &failure)
{
    if (const ApiException *error = apiException(failure)) {
        return error->message();
    }
    return u"操作失败，请稍后重试"_s;
}

QString failureNotice(const char *action)
{
    // Null outside a catch block, so callers must be handling the exception when they call this.
    const std::exception_ptr failure = std::current_exception();
    if (!apiException(failure)) {
        qCWarning(lcUi).noquote() << action << "failed:" << describeFailure(failure);
    }
    return failureText(failure);
}
