#include "callbackchecks.h"

#include "fuzzfailure.h"

using namespace Qt::StringLiterals;

QueryPairs checkCallback(const AuthorizationRequest &request, const QUrl &callback)
{
    // The system hands the application the callback's text, not the QUrl.
    const QString text = callback.toString(QUrl::FullyEncoded);
    const QUrl opened(text, QUrl::StrictMode);
    if (!opened.isValid()) {
        failFuzzCheck(u"the callback %1 does not parse: %2"_s.arg(text, opened.errorString()));
    }
    // Compared as text: QUrl keeps a few characters decoded that its own
    // encoded text, read again, keeps encoded, and the text is what the
    // service and the application see.
    const QUrl &redirect = request.redirectUri();
    const auto encoded = QUrl::FullyEncoded;
    if (opened.scheme() != redirect.scheme() || opened.host(encoded) != redirect.host(encoded) || opened.path(encoded) != redirect.path(encoded)
        || opened.adjusted(QUrl::RemoveQuery).toString(encoded) != redirect.adjusted(QUrl::RemoveQuery).toString(encoded)) {
        failFuzzCheck(u"the callback %1 leads elsewhere than the redirect URI %2"_s.arg(text, request.redirectUriText()));
    }
    const QueryPairs pairs = readQuery(opened.query(QUrl::FullyEncoded));
    if (lastValue(pairs, u"state"_s) != request.state()) {
        failFuzzCheck(u"the callback %1 does not carry the state \"%2\" last"_s.arg(text, request.state()));
    }
    return pairs;
}
