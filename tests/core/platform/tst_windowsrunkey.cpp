/*
 * Checks the start-with-session switch against the real registry of the current user. The tests
 * turn it on and off through WindowsRunKey, read the Run value back with QSettings, and play Task
 * Manager's part by writing its mark through approve(). Both tests work on the same value name, so
 * init() clears it from both keys before each of them.
 */
#include "platform/windows/windowsrunkey.h"

#include <QDir>
#include <QSettings>
#include <QTest>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace
{
const QString runKey = u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
const QString approvedKey = u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"_s;

// What Task Manager writes when the person disables or enables an entry.
void approve(bool enabled)
{
    BYTE mark[12] = {BYTE(enabled ? 2 : 3)};
    // RegSetKeyValueW creates the key if it is missing, so no earlier mark is needed. A failed
    // check returns from approve() alone, and the calling test goes on.
    QVERIFY(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run", WindowsRunKey::valueName,
                            REG_BINARY, mark, sizeof(mark))
            == ERROR_SUCCESS);
}
}

// Starting with the session on Windows: the Run value, and Task Manager's
// switch for it.
class WindowsRunKeyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QSettings(runKey, QSettings::NativeFormat).remove(u"Tovana"_s);
        QSettings(approvedKey, QSettings::NativeFormat).remove(u"Tovana"_s);
    }

    void onWritesTheValueOffRemovesIt()
    {
        const QString program = u"C:/Users/小鸣/AppData/Local/Programs/tovana/tovana.exe"_s;
        WindowsRunKey run(program);
        QVERIFY(!run.isEnabled());
        run.setEnabled(true);
        QVERIFY(run.isEnabled());
        // The path is stored with backslashes and in quotes, so that a space in it could not split
        // the command.
        QCOMPARE(QSettings(runKey, QSettings::NativeFormat).value(u"Tovana"_s).toString(),
                 u"\"C:\\Users\\小鸣\\AppData\\Local\\Programs\\tovana\\tovana.exe\" --background"_s);
        run.setEnabled(false);
        QVERIFY(!run.isEnabled());
        QVERIFY(!QSettings(runKey, QSettings::NativeFormat).contains(u"Tovana"_s));
        // Switching off twice must be harmless: the value is already gone here.
        run.setEnabled(false);
    }

    void taskManagersSwitchCounts()
    {
        WindowsRunKey run(u"C:/tovana/tovana.exe"_s);
        run.setEnabled(true);
        approve(false);
        QVERIFY(!run.isEnabled());
        approve(true);
        QVERIFY(run.isEnabled());
        approve(false);
        // Switched on here, the value is on again, whatever Task Manager said.
        run.setEnabled(true);
        QVERIFY(run.isEnabled());
    }
};

QTEST_GUILESS_MAIN(WindowsRunKeyTest)
#include "tst_windowsrunkey.moc"
