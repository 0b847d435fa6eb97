#include "awaittask.h"
#include "platform/desktopurllauncher.h"
#include "platform/schemehandlerquery.h"
#include "platform/windowslinkscheme.h"

#include <QSettings>
#include <QTest>

using namespace Qt::StringLiterals;

// mingjiujiu links reach the client through its per-user registration in the
// registry, and the URL launcher asks the same associations before it opens a
// URI, so that an application nobody registered gets the link to copy instead.
class WindowsLinkSchemeTest : public QObject
{
    Q_OBJECT

    const QString m_schemeKey = u"HKEY_CURRENT_USER\\Software\\Classes\\mingjiujiu"_s;

private Q_SLOTS:
    void init() { QSettings(m_schemeKey, QSettings::NativeFormat).clear(); }

    void theRegistrationIsWrittenWhereWindowsLooks()
    {
        QVERIFY(WindowsLinkScheme::ensureRegistered(u"C:/Program Files/Tovana/tovana.exe"_s));
        const QSettings scheme(m_schemeKey, QSettings::NativeFormat);
        QCOMPARE(scheme.value(u"URL Protocol"_s), QVariant(QString()));
        QCOMPARE(scheme.value(u"DefaultIcon/Default"_s).toString(), u"\"C:\\Program Files\\Tovana\\tovana.exe\",0"_s);
        QCOMPARE(scheme.value(u"shell/open/command/Default"_s).toString(), u"\"C:\\Program Files\\Tovana\\tovana.exe\" \"%1\""_s);
        QCOMPARE(WindowsLinkScheme::registeredCommand(), WindowsLinkScheme::openCommand(u"C:/Program Files/Tovana/tovana.exe"_s));
    }

    // Links go to the copy that ran last, e.g. after it moved.
    void anotherCopysRegistrationIsReplaced()
    {
        QVERIFY(WindowsLinkScheme::ensureRegistered(u"C:/Old/tovana.exe"_s));
        QVERIFY(WindowsLinkScheme::ensureRegistered(u"D:/New/tovana.exe"_s));
        QCOMPARE(WindowsLinkScheme::registeredCommand(), u"\"D:\\New\\tovana.exe\" \"%1\""_s);
    }

    // The fallback with the link to copy depends on this.
    void theLauncherRefusesASchemeNobodyHandles()
    {
        DesktopUrlLauncher launcher;
        QCOMPARE(awaitTask(launcher.open(QUrl(u"tovana-nobody-handles-this://callback?code=c&state=s"_s))), false);
    }

    // Asked only: opening would start the handler. Wine registers its browser
    // for web and mail addresses; it does not merge the per-user classes into
    // the associations, so the client's own registration is only read back above.
    void registeredSchemesHaveAHandler_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("handled");
        QTest::addRow("http") << u"http"_s << true;
        QTest::addRow("mailto") << u"mailto"_s << true;
        QTest::addRow("unregistered") << u"tovana-nobody-handles-this"_s << false;
    }

    void registeredSchemesHaveAHandler()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, handled);
        QCOMPARE(awaitTask(schemeMayHaveHandler(scheme)), handled);
    }
};

QTEST_MAIN(WindowsLinkSchemeTest)
#include "tst_windowslinkscheme.moc"
