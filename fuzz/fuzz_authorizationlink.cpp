// Any text as an authorization link: parsing never crashes, and every request
// it yields sends the person back to its own redirect URI with its own state,
// whether they refuse or a code comes back.
#include "authorization/authorizationrequest.h"
#include "callbackchecks.h"
#include "fuzzfailure.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace
{
void checkRequest(const AuthorizationRequest &request)
{
    const QueryPairs refused = checkCallback(request, request.errorCallback());
    if (lastValue(refused, u"error"_s) != u"access_denied"_s) {
        failFuzzCheck(u"the error callback for %1 does not say access_denied"_s.arg(request.redirectUriText()));
    }
    // A "state" among the parameters must not replace the request's own.
    const QueryPairs granted = checkCallback(request, request.callback({{u"code"_s, u"a b&c"_s}, {u"state"_s, u"forged"_s}}));
    if (lastValue(granted, u"code"_s) != u"a b&c"_s) {
        failFuzzCheck(u"the callback for %1 lost its code"_s.arg(request.redirectUriText()));
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Links arrive in strict form from the system, but a tolerant reading
    // reaches the parser with other URLs, so both are tried.
    for (const QUrl::ParsingMode mode : {QUrl::StrictMode, QUrl::TolerantMode}) {
        if (const std::optional<AuthorizationRequest> request = AuthorizationRequest::tryParse(QUrl(text, mode))) {
            checkRequest(*request);
        }
    }
    return 0;
}
