/*
 * Drives a DesktopShellState through fakes and compares, as one ordered list, the calls it makes
 * on the window and the tray. Apart from the creation test, a test empties the journal with
 * takeJournal(), acts through the window, the tray or the state, and takes the journal again, so
 * that only what the act caused is compared. Whole lists are compared, so an extra, missing or
 * reordered call fails. The flags kept by the fakes then show where the calls left the window and
 * the icon.
 */
#include "fakeplatform.h"
#include "shell/desktopshellstate.h"
#include "shell/desktopwindow.h"

#include <QFile>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// The tray shell against a fake window and a fake tray: what the close button,
// the icon and its menu do to the window, and the one way out.
class DesktopShellStateTest : public QObject
{
    Q_OBJECT

    // A shown window under a freshly made shell. Both fakes write to one
    // journal, so the order across them shows.
    struct Shell {
        // Members are destroyed in reverse order, so the state goes first, while the window, the
        // tray and the journal it reaches through pointers still exist. Keep the journal first and
        // the state last.
        QStringList journal;
        FakeWindowHost window;
        FakeTrayIcon tray;
        DesktopWindow desktopWindow{&window};
        std::unique_ptr<DesktopShellState> state;

        explicit Shell(bool trayAvailable = true)
        {
            // Set before the state is made, so that its constructor already meets the tray as the
            // test wants it.
            tray.available = trayAvailable;
            // Shown before the journal is attached, so this call is not recorded and the creation
            // test sees blockClose as its first entry.
            window.show();
            window.journal = &journal;
            tray.journal = &journal;
            state = std::make_unique<DesktopShellState>(&window, &tray, &desktopWindow);
        }

        // The calls since the last look.
        QStringList takeJournal() { return std::exchange(journal, {}); }
    };

    // The icon goes first, then the block on closing is lifted, and the window is destroyed last.
    // Shared by the exit test and by the close that turns into a quit.
    static const QStringList exitSequence() { return {u"remove"_s, u"allowClose"_s, u"destroy"_s}; }

private Q_SLOTS:
    void creationBlocksClosingThenSetsUpTheTray()
    {
        Shell shell;
        // No takeJournal() comes before this one, so the list holds what the constructor did, with
        // closing blocked before any tray call.
        QCOMPARE(shell.takeJournal(), QStringList({u"blockClose"_s, u"icon"_s, u"toolTip"_s, u"menu"_s}));
        // A path starting with :/ names a Qt resource, so this fails when the icon is not built
        // into the test binary, which comparing the path alone would not show.
        QVERIFY(QFile::exists(shell.tray.icon));
        QCOMPARE(shell.tray.icon, u":/assets/tray_icon.ico"_s);
        QCOMPARE(shell.tray.toolTip, u"鸣啾啾"_s);
        // The keys, not the labels, are what choose() passes in the tests below.
        const QList<TrayMenuItem> menu{{u"show"_s, u"打开鸣啾啾"_s}, TrayMenuItem::separator(), {u"exit"_s, u"退出"_s}};
        QCOMPARE(shell.tray.menu, menu);
        QVERIFY(shell.tray.menu.at(1).isSeparator());
        QVERIFY(shell.window.visible);
        QVERIFY(!shell.state->isExiting());
    }

    void closeHidesTheWindowToTheTray()
    {
        Shell shell;
        shell.takeJournal();
        // The left press at the end of round one brings the window back, so round two closes a
        // shown window again and proves that hiding to the tray works more than once. Its calls
        // are thrown away to keep them out of the next comparison.
        for (int round = 1; round <= 2; ++round) {
            shell.window.requestClose();
            QCOMPARE(shell.takeJournal(), QStringList({u"skipTaskbar"_s, u"hide"_s}));
            QVERIFY(!shell.window.visible);
            QVERIFY(!shell.window.destroyed);
            QVERIFY(shell.tray.shown);
            shell.tray.press(Qt::LeftButton);
            shell.takeJournal();
        }
        QVERIFY(!shell.state->isExiting());
    }

    void showBringsTheWindowBack_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QStringList>("calls");
        const QStringList fromHidden{u"joinTaskbar"_s, u"show"_s, u"focus"_s};
        // A minimized window needs restore before show. joinTaskbar is expected here too, though
        // this window was not closed to the tray before.
        const QStringList fromMinimized{u"joinTaskbar"_s, u"restore"_s, u"show"_s, u"focus"_s};
        QTest::addRow("hidden, left press") << false << false << fromHidden;
        QTest::addRow("minimized, left press") << true << false << fromMinimized;
        QTest::addRow("hidden, menu show") << false << true << fromHidden;
        QTest::addRow("minimized, menu show") << true << true << fromMinimized;
    }

    void showBringsTheWindowBack()
    {
        QFETCH(bool, minimized);
        QFETCH(bool, fromMenu);
        QFETCH(QStringList, calls);
        Shell shell;
        if (minimized) {
            shell.window.minimize();
        } else {
            shell.window.requestClose();
        }
        shell.takeJournal();

        if (fromMenu) {
            shell.tray.choose(u"show"_s);
        } else {
            shell.tray.press(Qt::LeftButton);
        }
        QCOMPARE(shell.takeJournal(), calls);
        QVERIFY(shell.window.visible);
        QVERIFY(!shell.window.minimized);
    }

    void otherPressesLeaveTheWindowAlone_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QStringList>("calls");
        QTest::addRow("right: the menu") << Qt::RightButton << QStringList{u"popUpMenu"_s};
        QTest::addRow("middle: nothing") << Qt::MiddleButton << QStringList();
    }

    void otherPressesLeaveTheWindowAlone()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QStringList, calls);
        Shell shell;
        // Starting from a hidden window lets a wrongly handled press show up both in the journal
        // and in the visible flag.
        shell.window.requestClose();
        shell.takeJournal();
        shell.tray.press(button);
        QCOMPARE(shell.takeJournal(), calls);
        QVERIFY(!shell.window.visible);
    }

    void unknownMenuKeysDoNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addRow("empty") << QString();
        QTest::addRow("other") << u"quit"_s;
        // Keys match by exact case: "exit" ends the application, "Exit" does nothing.
        QTest::addRow("other case") << u"Exit"_s;
        QTest::addRow("label, not key") << u"退出"_s;
    }

    void unknownMenuKeysDoNothing()
    {
        QFETCH(QString, key);
        Shell shell;
        shell.takeJournal();
        shell.tray.choose(key);
        QCOMPARE(shell.takeJournal(), QStringList());
        QVERIFY(!shell.state->isExiting());
    }

    void exitRunsOnce()
    {
        Shell shell;
        shell.takeJournal();
        shell.tray.choose(u"exit"_s);
        shell.tray.choose(u"exit"_s);
        // The third request skips the menu, so the guard has to sit in exitApplication() itself or
        // behind it. The journal must hold three entries, not nine.
        shell.state->exitApplication();
        QCOMPARE(shell.takeJournal(), exitSequence());
        QVERIFY(shell.state->isExiting());
        QVERIFY(!shell.tray.shown);
        QVERIFY(shell.window.destroyed);
    }

    // A close request already on its way when the exit began.
    void closeDuringExitIsIgnored()
    {
        Shell shell;
        shell.state->exitApplication();
        shell.takeJournal();
        // Emitted directly, so the request reaches the shell whatever requestClose() does on a
        // window already destroyed.
        Q_EMIT shell.window.closeRequested();
        QCOMPARE(shell.takeJournal(), QStringList());
    }

    // Hidden without a tray, the window could never come back. The tray is
    // asked at the close: a panel can quit while the client runs.
    void closeWithoutTray_data()
    {
        QTest::addColumn<bool>("trayAtStart");
        QTest::addColumn<bool>("minimizable");
        QTest::addColumn<QStringList>("calls");
        QTest::addRow("no tray: minimises") << false << true << QStringList{u"minimize"_s};
        QTest::addRow("tray gone since start: minimises") << true << true << QStringList{u"minimize"_s};
        QTest::addRow("nothing to minimise into: quits") << false << false << exitSequence();
    }

    void closeWithoutTray()
    {
        QFETCH(bool, trayAtStart);
        QFETCH(bool, minimizable);
        QFETCH(QStringList, calls);
        Shell shell(trayAtStart);
        // For the row with a tray at the start, this takes it away after construction; for the
        // others it changes nothing.
        shell.tray.available = false;
        shell.window.minimizable = minimizable;
        shell.takeJournal();
        shell.window.requestClose();
        QCOMPARE(shell.takeJournal(), calls);
        // With nothing to minimise into, the close must run the whole exit; otherwise the shell
        // keeps running and the window survives.
        QCOMPARE(shell.state->isExiting(), !minimizable);
        QCOMPARE(shell.window.destroyed, !minimizable);
    }
};

QTEST_GUILESS_MAIN(DesktopShellStateTest)
#include "tst_desktopshellstate.moc"
