/*
 * Checks which texts ServiceBaseUrl accepts as a service address. resolve() gives either a usable
 * URL with an empty problem or an empty URL with a problem, and fromEnvironment() prefers an
 * environment variable to the built-in default.
 */
#include "api/servicebaseurl.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Which service addresses the client agrees to talk to.
class ServiceBaseUrlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolve_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("accepted"); // empty when refused
        QTest::addRow("https origin") << u"https://api.example.com"_s << u"https://api.example.com"_s;
        // Dropping the slash lets paths that begin with one be appended; a real prefix such as
        // /inbox stays.
        QTest::addRow("trailing slash dropped") << u"https://api.example.com/"_s << u"https://api.example.com"_s;
        QTest::addRow("https with port and path prefix") << u"https://h:8443/inbox"_s << u"https://h:8443/inbox"_s;
        QTest::addRow("http to 127.0.0.1") << u"http://127.0.0.1:8787"_s << u"http://127.0.0.1:8787"_s;
        QTest::addRow("http to localhost") << u"http://localhost:8787"_s << u"http://localhost:8787"_s;
        QTest::addRow("http to ::1") << u"http://[::1]:8787"_s << u"http://[::1]:8787"_s;
        // Plain http is accepted for the loopback hosts above only, so even an address in the
        // local network is refused.
        QTest::addRow("http to another host") << u"http://api.example.com"_s << QString();
        QTest::addRow("http to a LAN address") << u"http://192.168.1.2"_s << QString();
        QTest::addRow("other scheme") << u"ftp://api.example.com"_s << QString();
        QTest::addRow("no host") << u"https://"_s << QString();
        QTest::addRow("query") << u"https://api.example.com?x=1"_s << QString();
        QTest::addRow("user information") << u"https://me:pw@api.example.com"_s << QString();
        QTest::addRow("not a URL") << u"api example"_s << QString();
    }

    void resolve()
    {
        QFETCH(QString, configured);
        QFETCH(QString, accepted);
        const ServiceBaseUrl result = ServiceBaseUrl::resolve(configured);
        QCOMPARE(result.url.toString(), accepted);
        // Exactly one side is filled: a problem if and only if the address was refused.
        QCOMPARE(result.problem.isEmpty(), !accepted.isEmpty());
    }

    void environmentOverridesTheBuildDefault()
    {
        qputenv("TOVANA_API_BASE_URL", "http://127.0.0.1:9");
        QCOMPARE(ServiceBaseUrl::fromEnvironment().url, QUrl(u"http://127.0.0.1:9"_s));
        // The variable belongs to the whole process, so it is removed again before the default is
        // read. Only the default's scheme is checked, which leaves its host free to change.
        qunsetenv("TOVANA_API_BASE_URL");
        QCOMPARE(ServiceBaseUrl::fromEnvironment().url.scheme(), u"https"_s);
    }
};

QTEST_GUILESS_MAIN(ServiceBaseUrlTest)
#include "tst_servicebaseurl.moc"
