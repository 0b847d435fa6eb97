#include "awaittask.h"
#include "platform/desktopurllauncher.h"
#include "platform/schemehandlerquery.h"
#include "platform/windows/windowslinkscheme.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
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

    // Which copy links go to when another one registered first: the one
    // registered while it is there, this one once the other is gone or the
    // entry names nothing that can be started.
    void anotherCopyKeepsTheSchemeWhileItExists_data()
    {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<bool>("otherCopyExists");
        QTest::addColumn<bool>("taken");

        QTest::addRow("nothing registered") << QString() << false << true;
        QTest::addRow("another copy that is there") << u"\"%1\" \"%2\""_s << true << false;
        QTest::addRow("another copy since deleted") << u"\"%1\" \"%2\""_s << false << true;
        QTest::addRow("a program without quotes that is there") << u"%1 %2"_s << true << false;
        QTest::addRow("a quote never closed") << u"\"%1 %2"_s << true << true;
    }

    void anotherCopyKeepsTheSchemeWhileItExists()
    {
        QFETCH(QString, registered);
        QFETCH(bool, otherCopyExists);
        QFETCH(bool, taken);

        QTemporaryDir folders;
        QVERIFY(folders.isValid());
        const QString portable = QDir::toNativeSeparators(folders.filePath(u"portable-tovana.exe"_s));
        const QString installed = folders.filePath(u"installed-tovana.exe"_s);
        for (const QString &copy : {portable, installed}) {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (!otherCopyExists) {
            QVERIFY(QFile::remove(portable));
        }
        if (!registered.isEmpty()) {
            QSettings(m_schemeKey, QSettings::NativeFormat).setValue(u"shell/open/command/Default"_s, registered.arg(portable, u"%1"_s));
        }
        const QString before = WindowsLinkScheme::registeredCommand();

        QVERIFY(WindowsLinkScheme::ensureRegistered(installed));
        QCOMPARE(WindowsLinkScheme::registeredCommand(), taken ? WindowsLinkScheme::openCommand(installed) : before);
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
