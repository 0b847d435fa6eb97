#include "controls/actionfailure.h"

#include "logging/failuredescription.h"
#include "logging/logcategories.h"

using namespace Qt::StringLiterals;

QString unexpectedFailureNotice(const char *action)
{
    qCWarning(lcUi).noquote() << action << "failed:" << describeFailure(std::current_exception());
    return u"操作失败，请稍后重试"_s;
}
