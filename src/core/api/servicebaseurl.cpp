/*
 * Turns configured text into either a base URL or the reason it was refused, filling one of the
 * two and leaving the other empty.
 */
#include "api/servicebaseurl.h"

#include <QHostAddress>

using namespace Qt::StringLiterals;

namespace
{
bool isLoopback(const QString &host)
{
    // Names are not looked up: anything but "localhost" must be a literal IP address, since other
    // text gives a null address, which is not loopback.
    return host == u"localhost"_s || QHostAddress(host).isLoopback();
}
}

ServiceBaseUrl ServiceBaseUrl::resolve(const QString &configured)
{
    QString text = configured.trimmed();
    while (text.endsWith(u'/')) {
        text.chop(1);
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
        return {{}, u"The service address \"%1\" is not an origin such as https://host"_s.arg(configured)};
    }
    if (url.scheme() == u"https"_s || (url.scheme() == u"http"_s && isLoopback(url.host()))) {
        return {url, {}};
    }
    return {{}, u"The service address \"%1\" must use https (plain http only to a loopback address)"_s.arg(configured)};
}

ServiceBaseUrl ServiceBaseUrl::fromEnvironment()
{
    // A variable that is set but empty counts as unset.
    const QString configured = qEnvironmentVariable("TOVANA_API_BASE_URL");
    return resolve(configured.isEmpty() ? QStringLiteral(TOVANA_DEFAULT_API_BASE_URL) : configured);
}
