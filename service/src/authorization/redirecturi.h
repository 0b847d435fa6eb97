#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// Redirect URIs are compared exactly, after one normalisation that does not
// change what they address: the parsed, fully encoded form (scheme and host in
// lower case). Anything else about them must match character for character.
namespace RedirectUri
{

// The normalised form, or nothing when the text is not an absolute URI or
// carries a fragment (a fragment would swallow the parameters we append).
[[nodiscard]] std::optional<QString> normalise(const QString &text);

// `uri` with each parameter set in its query: a key already there keeps its
// first place and takes the new value, later repeats of it are dropped, and
// new keys go last. Other query parts are kept byte for byte. Keys and values
// are percent-encoded in full, so "+" stays a plus to a form decoder.
[[nodiscard]] QString withParameters(const QString &uri, const QList<QPair<QString, QString>> &parameters);

} // namespace RedirectUri
