#include "awaittask.h"
#include "platform/desktopurllauncher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The desktop launcher asks the freedesktop tools whether anything handles a
// scheme before it reports a URI as opened. A stand-in xdg-mime on PATH
// records what it was asked and answers with no handler.
class DesktopUrlLauncherTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tools;
    QByteArray m_path;

    QString askedFile() const { return m_tools.filePath(u"asked"_s); }

private Q_SLOTS:
    void initTestCase()
    {
        QFile script(m_tools.filePath(u"xdg-mime"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/asked\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_path = qgetenv("PATH");
        qputenv("PATH", m_tools.path().toUtf8() + ':' + m_path);
    }

    void cleanupTestCase() { qputenv("PATH", m_path); }

    void init() { QFile::remove(askedFile()); }

    void aSchemeNobodyHandlesIsNotOpened()
    {
        DesktopUrlLauncher launcher;
        QCOMPARE(awaitTask(launcher.open(QUrl(u"demoapp://callback?error=access_denied&state=s"_s))), false);
        QFile asked(askedFile());
        QVERIFY(asked.open(QIODevice::ReadOnly));
        QCOMPARE(asked.readAll(), QByteArray("query default x-scheme-handler/demoapp\n"));
    }

    void webAddressesAreLeftToTheBrowserFallback()
    {
        DesktopUrlLauncher launcher;
        // Qt's offscreen platform opens nothing, whatever it is asked; what matters is that nobody asked xdg-mime.
        awaitTask(launcher.open(QUrl(u"https://example.com/callback"_s)));
        QVERIFY(!QFile::exists(askedFile()));
    }
};

QTEST_MAIN(DesktopUrlLauncherTest)
#include "tst_desktopurllauncher.moc"
