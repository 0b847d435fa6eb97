/*
 * Rethrows a stored exception to recover its type and text for the log.
 */
#include "logging/failuredescription.h"

#include <typeinfo>

using namespace Qt::StringLiterals;

QString describeFailure(const std::exception_ptr &failure)
{
    try {
        // The pointer must hold an exception: rethrowing a null one is undefined.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromLatin1(typeid(error).name()) + u": "_s + QString::fromUtf8(error.what());
    } catch (...) {
        return u"an exception of an unknown type"_s;
    }
}
