#include "platform/linux/xdgautostart.h"
#include "platform/storageerror.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Starting with the session on Linux: the desktop entry in
// $XDG_CONFIG_HOME/autostart, written whole, read back as a desktop reads it.
class XdgAutostartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
    }

    void onWritesTheEntryOffRemovesIt_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");

        QTest::addRow("plain path") << u"/usr/bin/tovana"_s << u"\"/usr/bin/tovana\" --background"_s;
        // Inside quotes the rules reserve " ` $ and \, and a string value doubles every backslash once more.
        QTest::addRow("spaces and reserved characters")
            << u"/opt/my apps/$HOME/\"t\"`x`\\tovana"_s << u"\"/opt/my apps/\\\\$HOME/\\\\\"t\\\\\"\\\\`x\\\\`\\\\\\\\tovana\" --background"_s;
        QTest::addRow("non-ASCII folder") << u"/home/小鸣/应用/tovana"_s << u"\"/home/小鸣/应用/tovana\" --background"_s;
    }

    void onWritesTheEntryOffRemovesIt()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);

        XdgAutostart autostart(program);
        QVERIFY(!autostart.isEnabled());
        autostart.setEnabled(true);
        QVERIFY(autostart.isEnabled());
        QCOMPARE(XdgAutostart::entryPath(), m_config->filePath(u"autostart/com.mingjiujiu.Tovana.desktop"_s));

        QFile entry(XdgAutostart::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
        QCOMPARE(lines.first(), u"[Desktop Entry]"_s);
        QVERIFY(lines.contains(u"Type=Application"_s));
        QVERIFY(lines.contains(u"Name=鸣啾啾"_s));
        QVERIFY2(lines.contains(u"Exec="_s + exec), qPrintable(lines.join(u'\n')));

        autostart.setEnabled(false);
        QVERIFY(!QFile::exists(XdgAutostart::entryPath()));
        QVERIFY(!autostart.isEnabled());
        // Off again is no failure.
        autostart.setEnabled(false);
    }

    // The person or a desktop may switch the entry off without removing it.
    void anEntrySwitchedOffOutsideIsOff_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("as written") << QByteArray() << true;
        QTest::addRow("hidden") << QByteArray("Hidden=true") << false;
        QTest::addRow("GNOME's switch off") << QByteArray("X-GNOME-Autostart-enabled=false") << false;
        QTest::addRow("hidden false") << QByteArray("Hidden=false") << true;
    }

    void anEntrySwitchedOffOutsideIsOff()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, enabled);

        XdgAutostart autostart(u"/usr/bin/tovana"_s);
        autostart.setEnabled(true);
        QFile entry(XdgAutostart::entryPath());
        QVERIFY(entry.open(QIODevice::Append));
        entry.write(line + '\n');
        entry.close();
        QCOMPARE(autostart.isEnabled(), enabled);
        // Switched on here again, it is on.
        autostart.setEnabled(true);
        QVERIFY(autostart.isEnabled());
    }

    // A refused write says so and leaves nothing behind.
    void aRefusedWriteThrowsAndLeavesNothing()
    {
        // A file where the autostart folder belongs.
        QFile blocker(m_config->filePath(u"autostart"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        XdgAutostart autostart(u"/usr/bin/tovana"_s);
        QVERIFY_THROWS_EXCEPTION(StorageError, autostart.setEnabled(true));
        QVERIFY(!autostart.isEnabled());
        QCOMPARE(QDir(m_config->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"autostart"_s});
    }

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

QTEST_GUILESS_MAIN(XdgAutostartTest)
#include "tst_xdgautostart.moc"
