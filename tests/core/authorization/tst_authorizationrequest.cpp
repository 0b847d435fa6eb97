/*
 * Checks the life of an authorization request: a link is parsed or refused as a whole, then turned
 * into JSON bodies for the service and into the callback that reports a refusal to the
 * application. Links are built by requestLink(), which starts from one valid set of pairs and
 * applies a few changes, so that each row shows just what it is about. parse() and parseValid()
 * take the link through a strict QUrl to tryParse(). Expected values are decoded text, while the
 * changes are written percent-encoded, as they stand in a link. The last two tests look at the
 * callback first as exact text and then as the parameters an application would read from it.
 */
#include "authorization/authorizationrequest.h"
#include "wire/formencoding.h"

#include <QTest>

using namespace Qt::StringLiterals;

using OptionalText = std::optional<QString>;
using Changes = QList<std::pair<QString, OptionalText>>;

namespace
{
const QString linkPrefix = u"mingjiujiu://authorize?"_s;

// The encoded query pairs of a valid "authorize" link, in the order an application would write them.
const QList<std::pair<QString, QString>> validPairs{
    {u"client_id"_s, u"app1"_s},    {u"redirect_uri"_s, u"demoapp%3A%2F%2Fcb"_s}, {u"state"_s, u"s1"_s},
    {u"code_challenge"_s, u"c1"_s}, {u"code_challenge_method"_s, u"S256"_s},
};

// A valid link with `changes` applied: an encoded value replaces the pair of its
// key or is added at the end; nullopt removes the pair.
QString requestLink(const Changes &changes = {})
{
    // Works on a copy, so the shared valid pairs stay the same for each row.
    auto pairs = validPairs;
    for (const auto &[key, value] : changes) {
        const auto found = std::find_if(pairs.begin(), pairs.end(), [&](const auto &pair) { return pair.first == key; });
        // Removing a key that is not there does nothing, which lets a caller pass nullopt for an
        // optional key such as "username".
        if (!value) {
            if (found != pairs.end()) {
                pairs.erase(found);
            }
        } else if (found != pairs.end()) {
            found->second = *value;
        } else {
            // Several rows add a made-up key "extra" whose value itself holds "&". Since nothing
            // is escaped here, {"extra", "1&state="} appends "&extra=1&state=", which is how
            // repeated, bare and malformed pairs get into a link.
            pairs.append({key, *value});
        }
    }
    QStringList text;
    for (const auto &[key, value] : pairs) {
        // Values are pasted in as they are, so the caller has to percent-encode whatever is meant
        // as data.
        text.append(key + u'=' + value);
    }
    return linkPrefix + text.join(u'&');
}

std::optional<AuthorizationRequest> parse(const QString &link)
{
    // The link receiver hands links over in strict form, as a browser encodes them.
    const QUrl url(link, QUrl::StrictMode);
    // An invalid URL is still handed to tryParse(), which has to refuse it. The warning tells a
    // row refused by QUrl from one refused by the request's own rules.
    if (!url.isValid()) {
        qWarning() << "not a URL:" << link << url.errorString();
    }
    return AuthorizationRequest::tryParse(url);
}

AuthorizationRequest parseValid(const QString &link)
{
    const auto request = parse(link);
    if (!request) {
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // request. qFatal ends the whole program instead, because a bad link here is a mistake in
        // the table.
        qFatal("the test link %s is not a valid request", qPrintable(link));
    }
    return *request;
}

QString repeat(char character, int count)
{
    return QString(count, QLatin1Char(character));
}
}

namespace QTest
{
template<>
char *toString(const std::optional<QString> &value)
{
    // Quotes around the text make an empty value, shown as "", differ from an absent one in a
    // failure report, a difference several rows depend on. The result has to be allocated on the
    // heap, as Qt Test frees it after use.
    return value ? QTest::toString(u"\"%1\""_s.arg(*value)) : qstrdup("absent");
}
}

class AuthorizationRequestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesValidLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("redirectUri");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("codeChallenge");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<OptionalText>("username");
        QTest::addColumn<OptionalText>("email");

        // Fills in what a link without mode, user name and e-mail must yield: mode "authorize" and
        // both texts absent.
        const auto authorize = [](const char *name, const QString &link, const QString &clientId, const QString &redirectUri, const QString &state,
                                  const QString &codeChallenge) {
            QTest::addRow("%s", name) << link << clientId << redirectUri << state << codeChallenge << u"authorize"_s << OptionalText() << OptionalText();
        };
        authorize("minimal authorize link", requestLink(), u"app1"_s, u"demoapp://cb"_s, u"s1"_s, u"c1"_s);
        authorize("keys in another order",
                  u"mingjiujiu://authorize?code_challenge_method=S256&state=s1&code_challenge=c1&redirect_uri=demoapp%3A%2F%2Fcb&client_id=app1"_s, u"app1"_s,
                  u"demoapp://cb"_s, u"s1"_s, u"c1"_s);
        // Scheme and host are compared without regard to case, unlike the keys and the mode.
        authorize("upper-case scheme and host", requestLink().replace(u"mingjiujiu://authorize"_s, u"MINGJIUJIU://AUTHORIZE"_s), u"app1"_s, u"demoapp://cb"_s,
                  u"s1"_s, u"c1"_s);
        authorize("path, port, user information and fragment are not examined",
                  requestLink().replace(u"mingjiujiu://authorize?"_s, u"mingjiujiu://someone@authorize:8080/some/path?"_s) + u"#frag"_s, u"app1"_s,
                  u"demoapp://cb"_s, u"s1"_s, u"c1"_s);
        authorize("redirect_uri written unescaped", requestLink({{u"redirect_uri"_s, u"demoapp://cb"_s}}), u"app1"_s, u"demoapp://cb"_s, u"s1"_s, u"c1"_s);
        // The query is read as form data: "a+b" becomes "a b", and a real plus must be written
        // %2B, as in the next row.
        authorize("plus reads as a space", requestLink({{u"state"_s, u"a+b"_s}}), u"app1"_s, u"demoapp://cb"_s, u"a b"_s, u"c1"_s);
        authorize("escaped plus stays a plus", requestLink({{u"state"_s, u"a%2Bb"_s}}), u"app1"_s, u"demoapp://cb"_s, u"a+b"_s, u"c1"_s);
        // Pairs are split before they are decoded. Decoding first would turn x%26y%3Dz%25 into
        // x&y=z% and cut the value at its "&".
        authorize("escaped delimiters are data", requestLink({{u"code_challenge"_s, u"x%26y%3Dz%25"_s}}), u"app1"_s, u"demoapp://cb"_s, u"s1"_s, u"x&y=z%"_s);
        authorize("UTF-8 escapes decode", requestLink({{u"state"_s, u"%E4%BD%A0%E5%A5%BD%F0%9F%90%A6"_s}}), u"app1"_s, u"demoapp://cb"_s, u"你好🐦"_s, u"c1"_s);
        // Shows that "empty" is judged without trimming for the client id: a single space counts
        // as a value.
        authorize("client id of a single escaped space is kept", requestLink({{u"client_id"_s, u"%20"_s}}), u" "_s, u"demoapp://cb"_s, u"s1"_s, u"c1"_s);
        authorize("state and challenge are not trimmed", requestLink({{u"state"_s, u"+s+"_s}, {u"code_challenge"_s, u"%09c%20"_s}}), u"app1"_s,
                  u"demoapp://cb"_s, u" s "_s, u"\tc "_s);
        // The link then holds state three times, s1, 1 and 2, and the last one is taken.
        authorize("the last of a repeated key counts", requestLink({{u"extra"_s, u"1&state=1&state=2"_s}}), u"app1"_s, u"demoapp://cb"_s, u"2"_s, u"c1"_s);
        // Adds a key without "=", a pair with an empty key, an empty pair and an unknown key; none
        // of them may disturb the valid pairs.
        authorize("unknown keys, bare keys and pairs starting with = are ignored", requestLink({{u"extra"_s, u"1&flag&=S257&&scope=all"_s}}), u"app1"_s,
                  u"demoapp://cb"_s, u"s1"_s, u"c1"_s);
        authorize("redirect with a scheme and no authority", requestLink({{u"redirect_uri"_s, u"demoapp%3Acb"_s}}), u"app1"_s, u"demoapp:cb"_s, u"s1"_s,
                  u"c1"_s);
        // Only scheme and host change to lower case; path, query and fragment keep their spelling,
        // so "/Callback" stays as it is.
        authorize("redirect scheme and host are normalised to lower case",
                  requestLink({{u"redirect_uri"_s, u"HTTPS%3A%2F%2FApp.Example.COM%2FCallback%3Fx%3D1%23top"_s}}), u"app1"_s,
                  u"https://app.example.com/Callback?x=1#top"_s, u"s1"_s, u"c1"_s);
        // Exactly one layer of escaping is removed: %252B becomes %2B and stops there. Decoding
        // twice would turn it into a plus, which the application would read as a space.
        authorize("redirect keeps its own escapes", requestLink({{u"redirect_uri"_s, u"demoapp%3A%2F%2Fcb%3Fq%3Da%252Bb%2520c"_s}}), u"app1"_s,
                  u"demoapp://cb?q=a%2Bb%20c"_s, u"s1"_s, u"c1"_s);

        const auto withMode = [](const char *name, const Changes &changes, const QString &mode, const OptionalText &username, const OptionalText &email) {
            QTest::addRow("%s", name) << requestLink(changes) << u"app1"_s << u"demoapp://cb"_s << u"s1"_s << u"c1"_s << mode << username << email;
        };
        withMode("explicit authorize mode", {{u"mode"_s, u"authorize"_s}}, u"authorize"_s, {}, {});
        // "+_x+" decodes to " _x " and is trimmed to "_x". quick_create refuses a name that starts
        // with "_", while this mode passes it on unchecked.
        withMode("authorize carries a user name without validating it", {{u"username"_s, u"+_x+"_s}}, u"authorize"_s, u"_x"_s, {});
        // An empty user name is present but empty, whereas an empty e-mail counts as absent. The
        // two optional texts follow different rules, and the rows below keep them apart.
        withMode("authorize keeps an empty user name present", {{u"username"_s, u""_s}}, u"authorize"_s, u""_s, {});
        withMode("authorize with a blank user name", {{u"username"_s, u"%20%20"_s}}, u"authorize"_s, u""_s, {});
        withMode("e-mail is trimmed", {{u"email"_s, u"%20a%40b.example%09"_s}}, u"authorize"_s, {}, u"a@b.example"_s);
        withMode("e-mail of only white space is absent", {{u"email"_s, u"+%20%09+"_s}}, u"authorize"_s, {}, {});
        withMode("empty e-mail is absent", {{u"email"_s, u""_s}}, u"authorize"_s, {}, {});
        withMode("bare e-mail key is absent", {{u"extra"_s, u"1&email"_s}}, u"authorize"_s, {}, {});
        withMode("quick_create with a user name", {{u"mode"_s, u"quick_create"_s}, {u"username"_s, u"abc"_s}}, u"quick_create"_s, u"abc"_s, {});
        withMode("quick_create trims the user name", {{u"mode"_s, u"quick_create"_s}, {u"username"_s, u"%20abc%20"_s}}, u"quick_create"_s, u"abc"_s, {});
        withMode("quick_create with every allowed character", {{u"mode"_s, u"quick_create"_s}, {u"username"_s, u"9Zz.a_b-c"_s}}, u"quick_create"_s,
                 u"9Zz.a_b-c"_s, {});
        // 1 + 31 = 32 characters is the longest name allowed; the refused table has 1 + 32 = 33.
        // At the lower end "abc" passes and "ab" does not.
        withMode("quick_create with a 32-character user name", {{u"mode"_s, u"quick_create"_s}, {u"username"_s, u"A"_s + repeat('b', 31)}}, u"quick_create"_s,
                 u"A"_s + repeat('b', 31), {});
        withMode("quick_create with an e-mail", {{u"mode"_s, u"quick_create"_s}, {u"username"_s, u"abc"_s}, {u"email"_s, u"%E5%BC%A0%40example.org"_s}},
                 u"quick_create"_s, u"abc"_s, u"张@example.org"_s);
    }

    void parsesValidLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, clientId);
        QFETCH(QString, redirectUri);
        QFETCH(QString, state);
        QFETCH(QString, codeChallenge);
        QFETCH(QString, mode);
        QFETCH(OptionalText, username);
        QFETCH(OptionalText, email);

        const auto request = parse(link);
        // Must come before the accessors, which dereference the optional.
        QVERIFY(request);
        QCOMPARE(request->clientId(), clientId);
        QCOMPARE(request->redirectUri().toString(QUrl::FullyEncoded), redirectUri);
        // The text form has to equal the fully encoded URL, normalised host included, since the
        // JSON bodies are expected to show the redirect in this same form.
        QCOMPARE(request->redirectUriText(), redirectUri);
        QCOMPARE(request->state(), state);
        QCOMPARE(request->codeChallenge(), codeChallenge);
        QCOMPARE(request->codeChallengeMethod(), u"S256"_s);
        QCOMPARE(request->mode(), mode);
        QCOMPARE(request->isQuickCreate(), mode == u"quick_create"_s);
        QCOMPARE(request->username(), username);
        QCOMPARE(request->email(), email);
    }

    void rejectsInvalidLinks_data()
    {
        QTest::addColumn<QString>("link");

        const QString valid = requestLink();
        // replace() changes the string it is called on, so each row works on its own copy of the
        // valid link.
        QTest::addRow("another host") << QString(valid).replace(u"//authorize"_s, u"//login"_s);
        // Without the slashes "authorize" is part of the path and the host is empty; three slashes
        // in the next row have the same effect.
        QTest::addRow("no slashes before the host") << QString(valid).replace(u"mingjiujiu://"_s, u"mingjiujiu:"_s);
        QTest::addRow("host only in the path") << QString(valid).replace(u"mingjiujiu://authorize"_s, u"mingjiujiu:///authorize"_s);
        QTest::addRow("another scheme") << QString(valid).replace(u"mingjiujiu:"_s, u"https:"_s);
        QTest::addRow("no query") << u"mingjiujiu://authorize"_s;

        const QStringList required{u"client_id"_s, u"redirect_uri"_s, u"state"_s, u"code_challenge"_s, u"code_challenge_method"_s};
        // Two rows for each of the five required keys: one with the pair taken out, one with an
        // empty value.
        for (const QString &key : required) {
            QTest::addRow("%s missing", qPrintable(key)) << requestLink({{key, std::nullopt}});
            QTest::addRow("%s empty", qPrintable(key)) << requestLink({{key, u""_s}});
        }
        QTest::addRow("keys are case-sensitive") << requestLink({{u"client_id"_s, std::nullopt}, {u"Client_Id"_s, u"app1"_s}});
        // The link has state=s1 and later an empty state. The last one counts even when it is
        // empty, so the request is refused and the earlier value is not used.
        QTest::addRow("a later empty state wins") << requestLink({{u"extra"_s, u"1&state="_s}});

        QTest::addRow("method plain") << requestLink({{u"code_challenge_method"_s, u"plain"_s}});
        QTest::addRow("method in lower case") << requestLink({{u"code_challenge_method"_s, u"s256"_s}});
        // "S256+" decodes to "S256 ". The method is compared as it stands, neither trimmed nor
        // matched without regard to case.
        QTest::addRow("method with a trailing space") << requestLink({{u"code_challenge_method"_s, u"S256+"_s}});

        QTest::addRow("redirect without scheme") << requestLink({{u"redirect_uri"_s, u"%2Fcb"_s}});
        QTest::addRow("redirect that is a bare word") << requestLink({{u"redirect_uri"_s, u"cb"_s}});
        QTest::addRow("redirect that does not parse") << requestLink({{u"redirect_uri"_s, u"http%3A%2F%2F%5B%3A%3A1%2Fcb"_s}});

        QTest::addRow("mode Quick_Create") << requestLink({{u"mode"_s, u"Quick_Create"_s}, {u"username"_s, u"abc"_s}});
        QTest::addRow("mode empty") << requestLink({{u"mode"_s, u""_s}});
        // A bare "mode" is present with an empty value and is refused, while a bare "email" counts
        // as absent and is accepted. Only a link with no mode at all falls back to "authorize".
        QTest::addRow("bare mode key") << requestLink({{u"extra"_s, u"1&mode"_s}});
        QTest::addRow("unknown mode") << requestLink({{u"mode"_s, u"login"_s}});
        QTest::addRow("mode with a space") << requestLink({{u"mode"_s, u"authorize+"_s}});

        const auto quickCreate = [](const char *name, const OptionalText &username) {
            QTest::addRow("quick_create %s", name) << requestLink({{u"mode"_s, u"quick_create"_s}, {u"username"_s, username}});
        };
        quickCreate("without user name", std::nullopt);
        quickCreate("with an empty user name", u""_s);
        quickCreate("with a blank user name", u"%20%20%20"_s);
        quickCreate("with a two-character user name", u"ab"_s);
        // The length is checked after trimming: "+ab+" has four characters, but " ab " leaves only
        // two.
        quickCreate("with a name that is two characters after trimming", u"+ab+"_s);
        quickCreate("with a user name starting with _", u"_abc"_s);
        quickCreate("with a user name starting with .", u".abc"_s);
        quickCreate("with a 33-character user name", u"A"_s + repeat('b', 32));
        quickCreate("with a space inside the user name", u"ab+cd"_s);
        // Both halves would be valid names by themselves, so the check must cover the whole text
        // and not one line of it.
        quickCreate("with a line break inside the user name", u"abc%0Adef"_s);
        quickCreate("with a non-ASCII letter", u"ab%C3%A9"_s);
        // The bytes EF BC 91 are U+FF11, which Unicode counts as a digit. Only ASCII letters and
        // digits are allowed, so a check by Unicode category would let too much through.
        quickCreate("with a full-width digit", u"ab%EF%BC%91"_s);
        quickCreate("with a disallowed character", u"ab%40c"_s);

        // The e-mail is checked in both modes, unlike the user name, whose rules hold for
        // quick_create alone.
        QTest::addRow("e-mail without @") << requestLink({{u"email"_s, u"someone.example.org"_s}});
        QTest::addRow("quick_create e-mail without @") << requestLink({{u"mode"_s, u"quick_create"_s}, {u"username"_s, u"abc"_s}, {u"email"_s, u"abc"_s}});
    }

    void rejectsInvalidLinks()
    {
        QFETCH(QString, link);
        QCOMPARE(parse(link), std::nullopt);
    }

    void requestBodies_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("authorizeBody");
        QTest::addColumn<QByteArray>("quickAccountBody");

        // Bodies are compared as bytes, so the order of the members matters too. The authorize
        // body never carries the user name or the e-mail, and without an e-mail the quick-account
        // body leaves that member out instead of writing null.
        QTest::addRow("quick_create without e-mail")
            << requestLink({{u"mode"_s, u"quick_create"_s}, {u"username"_s, u"abc"_s}}) << u"secret"_s
            << QByteArray(
                   "{\"client_id\":\"app1\",\"redirect_uri\":\"demoapp://cb\",\"state\":\"s1\",\"code_challenge\":\"c1\",\"code_challenge_method\":\"S256\"}")
            << QByteArray("{\"client_id\":\"app1\",\"redirect_uri\":\"demoapp://"
                          "cb\",\"state\":\"s1\",\"code_challenge\":\"c1\",\"code_challenge_method\":\"S256\",\"username\":\"abc\",\"password\":\"secret\"}");
        // User name and e-mail lose their outer spaces, but the password keeps its own, since a
        // space may be part of it. Quote and backslash are escaped, and the Chinese text stays
        // plain UTF-8.
        QTest::addRow("quick_create with e-mail and a password kept as typed")
            << requestLink({{u"mode"_s, u"quick_create"_s}, {u"username"_s, u"+abc+"_s}, {u"email"_s, u"+a%40b.example"_s}}) << u" p\"w\\d 密码 "_s
            << QByteArray(
                   "{\"client_id\":\"app1\",\"redirect_uri\":\"demoapp://cb\",\"state\":\"s1\",\"code_challenge\":\"c1\",\"code_challenge_method\":\"S256\"}")
            << QByteArray("{\"client_id\":\"app1\",\"redirect_uri\":\"demoapp://"
                          "cb\",\"state\":\"s1\",\"code_challenge\":\"c1\",\"code_challenge_method\":\"S256\",\"username\":\"abc\",\"email\":\"a@b.example\","
                          "\"password\":\" p\\\"w\\\\d 密码 \"}");
        // The client id decodes to "app"\1 with its quotes, which JSON then escapes again; a tab
        // becomes \t, and a slash is left alone. An empty password is still written as a member.
        QTest::addRow("text is JSON-escaped and the redirect normalised")
            << requestLink({{u"client_id"_s, u"%22app%22%5C1"_s},
                            {u"redirect_uri"_s, u"HTTPS%3A%2F%2FApp.Example%2Fcb%3Fq%3Da%2520b"_s},
                            {u"state"_s, u"%E7%8A%B6%E6%80%81"_s},
                            {u"code_challenge"_s, u"a%2Fb%09"_s},
                            {u"mode"_s, u"quick_create"_s},
                            {u"username"_s, u"user.name"_s}})
            << u""_s
            << QByteArray("{\"client_id\":\"\\\"app\\\"\\\\1\",\"redirect_uri\":\"https://app.example/cb?q=a%20b\",\"state\":\"状态\",\"code_challenge\":\"a/"
                          "b\\t\",\"code_challenge_method\":\"S256\"}")
            << QByteArray("{\"client_id\":\"\\\"app\\\"\\\\1\",\"redirect_uri\":\"https://app.example/cb?q=a%20b\",\"state\":\"状态\",\"code_challenge\":\"a/"
                          "b\\t\",\"code_challenge_method\":\"S256\",\"username\":\"user.name\",\"password\":\"\"}");
    }

    void requestBodies()
    {
        QFETCH(QString, link);
        QFETCH(QString, password);
        QFETCH(QByteArray, authorizeBody);
        QFETCH(QByteArray, quickAccountBody);

        const AuthorizationRequest request = parseValid(link);
        QCOMPARE(request.toJson().toJson(), authorizeBody);
        QCOMPARE(request.toQuickAccountJson(password).toJson(), quickAccountBody);
        // The quick-account body is a new object: the authorization body is not changed by it.
        QCOMPARE(request.toJson().toJson(), authorizeBody);
    }

    void errorCallback_data()
    {
        QTest::addColumn<QString>("redirectUri");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("callback");

        // The error and then the state are appended behind the application's own parameters.
        QTest::addRow("query kept in front") << u"demoapp://return?from=app"_s << u"s1"_s << u"demoapp://return?from=app&error=access_denied&state=s1"_s;
        QTest::addRow("no query") << u"demoapp://return"_s << u"s1"_s << u"demoapp://return?error=access_denied&state=s1"_s;
        QTest::addRow("empty query") << u"demoapp://return?"_s << u"s1"_s << u"demoapp://return?error=access_denied&state=s1"_s;
        // A key that already exists is overwritten where it stands, so the application finds one
        // state, the current one, and not the old value beside it.
        QTest::addRow("state already present keeps its place")
            << u"demoapp://cb?state=old&x=1"_s << u"s1"_s << u"demoapp://cb?state=s1&x=1&error=access_denied"_s;
        QTest::addRow("error already present keeps its place")
            << u"demoapp://cb?error=none&x=1"_s << u"s1"_s << u"demoapp://cb?error=access_denied&x=1&state=s1"_s;
        QTest::addRow("bare key written without =") << u"demoapp://cb?flag&x=1"_s << u"s1"_s << u"demoapp://cb?flag&x=1&error=access_denied&state=s1"_s;
        // The query is parsed and written anew, so "flag=" and "flag" come out the same way, and
        // the pair without a key in the next row disappears.
        QTest::addRow("empty value written without =") << u"demoapp://cb?flag=&x=1"_s << u"s1"_s << u"demoapp://cb?flag&x=1&error=access_denied&state=s1"_s;
        QTest::addRow("pair without a key is dropped") << u"demoapp://cb?=x&a=1"_s << u"s1"_s << u"demoapp://cb?a=1&error=access_denied&state=s1"_s;
        // a=1&b=2&a=3 becomes a=3&b=2: the place of the first "a" with the value of the last.
        QTest::addRow("repeated key keeps its first place and last value")
            << u"demoapp://cb?a=1&b=2&a=3"_s << u"s1"_s << u"demoapp://cb?a=3&b=2&error=access_denied&state=s1"_s;
        // The new parameters go in before the fragment; put behind "#frag" they would become part
        // of it.
        QTest::addRow("authority, path and fragment unchanged") << u"https://user@app.example:8443/a/b%20c?x=1#frag"_s << u"s1"_s
                                                                << u"https://user@app.example:8443/a/b%20c?x=1&error=access_denied&state=s1#frag"_s;
        QTest::addRow("scheme without authority") << u"demoapp:cb"_s << u"s1"_s << u"demoapp:cb?error=access_denied&state=s1"_s;
        // The space is written as a plus, as in form data, which matches how links are read on the
        // way in.
        QTest::addRow("state with a space") << u"demoapp://cb"_s << u"a b"_s << u"demoapp://cb?error=access_denied&state=a+b"_s;
    }

    void errorCallback()
    {
        QFETCH(QString, redirectUri);
        QFETCH(QString, state);
        QFETCH(QString, callback);

        // Adds the layer of escaping that parsing takes off again. Without it an "&" in the
        // redirect's query would end the redirect_uri value early. The encoded text is pure ASCII,
        // so fromLatin1 loses nothing.
        const AuthorizationRequest request = parseValid(requestLink({{u"redirect_uri"_s, QString::fromLatin1(QUrl::toPercentEncoding(redirectUri))},
                                                                     {u"state"_s, QString::fromLatin1(QUrl::toPercentEncoding(state))}}));
        QCOMPARE(request.errorCallback().toString(QUrl::FullyEncoded), callback);
    }

    // How reserved and non-ASCII characters are escaped is free, as long as the
    // application reads back exactly the parameters that were meant.
    void errorCallbackRoundTrip_data()
    {
        QTest::addColumn<QString>("redirectUri");
        QTest::addColumn<QString>("state");
        QTest::addColumn<FormParameters>("parameters");

        // Takes the list by value, so it can append to its own copy. It suits only redirects
        // without an error or state of their own, because those would be replaced in place and not
        // appended.
        const auto withError = [](FormParameters parameters, const QString &state) {
            parameters.append({u"error"_s, u"access_denied"_s});
            parameters.append({u"state"_s, state});
            return parameters;
        };
        QTest::addRow("plus in the redirect query reads as a space") << u"demoapp://cb?q=a+b"_s << u"s1"_s << withError({{u"q"_s, u"a b"_s}}, u"s1"_s);
        QTest::addRow("escaped space") << u"demoapp://cb?q=a%20b"_s << u"s1"_s << withError({{u"q"_s, u"a b"_s}}, u"s1"_s);
        // a%2Bb%26c%3Dd%25e is read as a+b&c=d%e, and the callback has to escape each of these
        // characters again, or the value would fall apart into several pairs.
        QTest::addRow("escaped plus, ampersand, equals and percent")
            << u"demoapp://cb?q=a%2Bb%26c%3Dd%25e"_s << u"s1"_s << withError({{u"q"_s, u"a+b&c=d%e"_s}}, u"s1"_s);
        QTest::addRow("escaped delimiters in a key") << u"demoapp://cb?a%26b%3Dc=1"_s << u"s1"_s << withError({{u"a&b=c"_s, u"1"_s}}, u"s1"_s);
        QTest::addRow("UTF-8 key and value") << u"demoapp://cb?%E9%94%AE=%E5%80%BC%F0%9F%90%A6"_s << u"s1"_s << withError({{u"键"_s, u"值🐦"_s}}, u"s1"_s);
        // A pair is split at its first "=" only, so k=a=b gives the key "k" with the value "a=b".
        QTest::addRow("value with = after the first =") << u"demoapp://cb?k=a=b"_s << u"s1"_s << withError({{u"k"_s, u"a=b"_s}}, u"s1"_s);
        QTest::addRow("state with reserved characters")
            << u"demoapp://cb?x=1"_s << u"a b+c&d=e%f#g?h/"_s << withError({{u"x"_s, u"1"_s}}, u"a b+c&d=e%f#g?h/"_s);
        QTest::addRow("UTF-8 state") << u"demoapp://cb"_s << u"状态 🐦"_s << withError({}, u"状态 🐦"_s);
    }

    void errorCallbackRoundTrip()
    {
        QFETCH(QString, redirectUri);
        QFETCH(QString, state);
        QFETCH(FormParameters, parameters);

        const AuthorizationRequest request = parseValid(requestLink({{u"redirect_uri"_s, QString::fromLatin1(QUrl::toPercentEncoding(redirectUri))},
                                                                     {u"state"_s, QString::fromLatin1(QUrl::toPercentEncoding(state))}}));
        // Read the callback back the way the opened application would: from its text.
        const QString text = request.errorCallback().toString(QUrl::FullyEncoded);
        const QUrl opened(text, QUrl::StrictMode);
        // Checked first, because the query of a URL that does not parse would be empty and the
        // comparison below would hide the real cause.
        QVERIFY2(opened.isValid(), qPrintable(text));
        // Takes the query still encoded and leaves the decoding to parseFormQuery(). A decoded
        // query could no longer tell an escaped "&" from one that separates pairs.
        QCOMPARE(parseFormQuery(opened.query(QUrl::FullyEncoded).toUtf8()), parameters);
        const QUrl redirect = request.redirectUri();
        // With the query set aside, scheme, authority, path and fragment must be those of the
        // redirect.
        QCOMPARE(opened.adjusted(QUrl::RemoveQuery), redirect.adjusted(QUrl::RemoveQuery));
    }
};

QTEST_GUILESS_MAIN(AuthorizationRequestTest)
#include "tst_authorizationrequest.moc"
