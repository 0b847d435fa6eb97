// Random redirect URIs, states and parameter lists through callback(): every
// given parameter reaches the application with its value, the parameters of
// the redirect URI's own query that were not replaced keep theirs, and the
// request's state comes last.
//
// Input: pieces split at the byte 0xFF, which no UTF-8 text holds: the redirect
// URI, the state, then keys and values in turn.
#include "authorization/authorizationrequest.h"
#include "callbackchecks.h"
#include "fuzzfailure.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace
{
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The request of a link that names `redirect` and `state`, the way an application writes it.
std::optional<AuthorizationRequest> requestFor(const QString &redirect, const QString &state)
{
    const QString link = u"mingjiujiu://authorize?client_id=app1&redirect_uri=%1&state=%2&code_challenge=c1&code_challenge_method=S256"_s.arg(
        encoded(redirect), encoded(state));
    return AuthorizationRequest::tryParse(QUrl(link, QUrl::StrictMode));
}

// Bytes rarely make a whole URI, so they may also be the query of a fixed one.
std::optional<AuthorizationRequest> requestFromBytes(const QString &redirect, const QString &state)
{
    if (auto request = requestFor(redirect, state)) {
        return request;
    }
    return requestFor(u"demoapp://cb?"_s + redirect, state);
}

void checkParameters(const AuthorizationRequest &request, const FormParameters &parameters)
{
    const QUrl callback = request.callback(parameters);
    const QueryPairs received = checkCallback(request, callback);
    const QString text = callback.toString(QUrl::FullyEncoded);

    QueryPairs expected = readQuery(request.redirectUri().query(QUrl::FullyEncoded));
    expected.append(parameters);
    for (const auto &[key, value] : std::as_const(expected)) {
        if (key == u"state"_s) {
            continue;
        }
        const std::optional<QString> sent = lastValue(expected, key);
        const std::optional<QString> got = lastValue(received, key);
        if (got != sent) {
            failFuzzCheck(u"the callback %1 gives \"%2\" the value \"%3\" instead of \"%4\""_s.arg(text, key, got.value_or(u"(none)"_s), *sent));
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<QString> pieces;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QByteArray &piece : input.split('\xff')) {
        pieces.append(QString::fromUtf8(piece));
    }
    if (pieces.size() < 2) {
        return 0;
    }
    const std::optional<AuthorizationRequest> request = requestFromBytes(pieces[0], pieces[1]);
    if (!request) {
        return 0;
    }
    FormParameters parameters;
    for (qsizetype i = 2; i + 1 < pieces.size(); i += 2) {
        // The client names every parameter it sends; the form has no place for a pair without a name.
        if (!pieces[i].isEmpty()) {
            parameters.append({pieces[i], pieces[i + 1]});
        }
    }
    checkParameters(*request, parameters);
    return 0;
}
