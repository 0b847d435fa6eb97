#include "platform/activationtoken.h"
#include "platform/quickwindowhost.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

// The real window host on a QQuickWindow: what a close from the window system
// does while closing is blocked and while it is not, and destroy(). With the
// last window no longer ending the application, a close that slips through
// must end it, or the client would run on with no window.
class QuickWindowHostTest : public QObject
{
    Q_OBJECT

    struct Window {
        QQuickWindow window;
        int quits = 0;
        QuickWindowHost host{&window, [this] { ++quits; }};
    };

    static std::optional<QByteArray> environmentToken()
    {
        if (!qEnvironmentVariableIsSet(ActivationToken::environmentVariable)) {
            return std::nullopt;
        }
        return qgetenv(ActivationToken::environmentVariable);
    }

private Q_SLOTS:
    void cleanup() { qunsetenv(ActivationToken::environmentVariable); }

    void closeFromTheWindowSystem_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::addRow("blocked: reported, window stays") << true;
        QTest::addRow("not blocked: window closes, client ends") << false;
    }

    void closeFromTheWindowSystem()
    {
        QFETCH(bool, blocked);
        Window window;
        window.window.show();
        window.host.setCloseBlocked(blocked);
        QSignalSpy requests(&window.host, &WindowHost::closeRequested);

        // What the title-bar close button delivers.
        QCOMPARE(window.window.close(), !blocked);
        QTRY_COMPARE(window.quits, blocked ? 0 : 1);
        QCoreApplication::processEvents();
        QCOMPARE(window.window.isVisible(), blocked);
        QCOMPARE(requests.size(), blocked ? 1 : 0);
        QCOMPARE(window.quits, blocked ? 0 : 1);
    }

    // At shutdown the QML engine deletes the window while its host still
    // watches it: the events of the window's destruction must not reach it as
    // a QQuickWindow (the sanitizer build reports that) nor end the client.
    void windowDeletedBeforeItsHost()
    {
        int quits = 0;
        auto *window = new QQuickWindow;
        QuickWindowHost host{window, [&quits] { ++quits; }};
        window->show();
        delete window;
        QCoreApplication::processEvents();
        QCOMPARE(quits, 0);
    }

    void closingAgainAfterUnblockingCloses()
    {
        Window window;
        window.window.show();
        window.host.setCloseBlocked(true);
        window.window.close();
        window.host.setCloseBlocked(false);
        QVERIFY(window.window.close());
        QVERIFY(!window.window.isVisible());
        QTRY_COMPARE(window.quits, 1);
    }

    void destroyClosesAndQuitsOnceEvenWhileBlocked()
    {
        Window window;
        window.window.show();
        window.host.setCloseBlocked(true);
        QSignalSpy requests(&window.host, &WindowHost::closeRequested);
        window.host.destroy();
        QCoreApplication::processEvents();
        QVERIFY(!window.window.isVisible());
        QCOMPARE(requests.size(), 0);
        QCOMPARE(window.quits, 1);
    }

    // The main window's settings on the test's screen: its limits, and a
    // size and place that keep it, with a title bar and borders the window
    // system has not reported yet, inside the work area, centred to the pixel
    // across (as much space on the left as on the right).
    void mainWindowSettings()
    {
        Window window;
        window.host.applyMainWindowSettings(QColor(0xF4, 0xF7, 0xF5), u"鸣啾啾"_s);
        QCOMPARE(window.window.minimumSize(), QSize(360, 560));
        QCOMPARE(window.window.title(), u"鸣啾啾"_s);
        const QRect available = window.window.screen()->availableGeometry();
        const QRect client = window.window.geometry();
        QCOMPARE(client.size().boundedTo(QSize(1280, 760)), client.size());
        QVERIFY2(available.contains(client.marginsAdded(QMargins(8, 32, 8, 8))), "the frame lies in the work area");
        QCOMPARE(client.left() - available.left(), available.right() - client.right());
    }

    void firstWindowGeometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");

        const QMargins guessed(8, 32, 8, 8);
        // 1032 device pixels above a 48 px taskbar, at 150 %: lower than 760 with a title bar.
        QTest::addRow("1920x1080 at 150%%") << QRect(0, 0, 1280, 688) << guessed << QRect(8, 32, 1264, 648);
        // 1552 device pixels above the taskbar, at 200 %.
        QTest::addRow("2560x1600 at 200%%") << QRect(0, 0, 1280, 776) << guessed << QRect(8, 32, 1264, 736);
        QTest::addRow("1920x1080 at 100%%: centred, full size") << QRect(0, 0, 1920, 1040) << guessed << QRect(320, 140, 1280, 760);
        QTest::addRow("taskbar on the left") << QRect(60, 0, 1860, 1080) << guessed << QRect(350, 160, 1280, 760);
        QTest::addRow("second screen, taskbar at the top") << QRect(1920, 30, 1280, 690) << guessed << QRect(1928, 62, 1264, 650);
        // Centred, the title bar would stick out by 12 pixels.
        QTest::addRow("fits just with its frame") << QRect(0, 0, 1296, 800) << guessed << QRect(8, 32, 1280, 760);
        QTest::addRow("frame the window system reported") << QRect(0, 0, 1280, 688) << QMargins(1, 31, 1, 1) << QRect(1, 31, 1278, 656);
        QTest::addRow("smaller than the minimum") << QRect(100, 50, 340, 500) << guessed << QRect(108, 82, 360, 560);
    }

    // The first window's place: the title bar always in the work area.
    void firstWindowGeometry()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);

        const QRect client = ::firstWindowGeometry(available, frame, QSize(1280, 760), QSize(360, 560));
        QCOMPARE(client, expected);
        const QRect framed = client.marginsAdded(frame);
        QVERIFY2(framed.left() >= available.left() && framed.top() >= available.top(), "the title bar starts in the work area");
        if (available.width() >= 360 + frame.left() + frame.right() && available.height() >= 560 + frame.top() + frame.bottom()) {
            QVERIFY2(available.contains(framed), "the whole frame lies in the work area");
        }
    }

    // Where Qt's Wayland platform takes activation tokens from: set for the
    // one activation that came with a token, gone after it whether or not
    // the window system took it, and a token another part of Qt left there
    // (the tray's) stays for the activation without one.
    void activationTokenServesItsActivationOnly_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("taken"); // the window system reads and clears the variable, as Qt's Wayland platform does
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<std::optional<QByteArray>>("during");
        QTest::addColumn<std::optional<QByteArray>>("after");

        const std::optional<QByteArray> none;
        QTest::addRow("token, taken") << u"t1"_s << true << none << std::optional<QByteArray>("t1") << none;
        QTest::addRow("token, not taken") << u"t1"_s << false << none << std::optional<QByteArray>("t1") << none;
        QTest::addRow("token over a stale one") << u"t1"_s << false << std::optional<QByteArray>("stale") << std::optional<QByteArray>("t1") << none;
        QTest::addRow("no token: the tray's stays for Qt")
            << QString() << false << std::optional<QByteArray>("tray") << std::optional<QByteArray>("tray") << std::optional<QByteArray>("tray");
        QTest::addRow("no token, none there") << QString() << false << none << none << none;
    }

    void activationTokenServesItsActivationOnly()
    {
        QFETCH(QString, token);
        QFETCH(bool, taken);
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(std::optional<QByteArray>, during);
        QFETCH(std::optional<QByteArray>, after);
        if (before) {
            qputenv(ActivationToken::environmentVariable, *before);
        }

        QList<std::optional<QByteArray>> seen;
        ActivationToken::activateWith(token, [&] {
            seen.append(environmentToken());
            if (taken) {
                qunsetenv(ActivationToken::environmentVariable);
            }
        });
        QCOMPARE(seen, QList{during});
        QCOMPARE(environmentToken(), after);
    }

    // Qt's other platforms (X11, Windows, here the offscreen one) take no
    // token: the window is activated as ever and the environment is left alone.
    void otherPlatformsActivateAsEver()
    {
        Window window;
        window.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.window));
        qputenv(ActivationToken::environmentVariable, "launcher");
        window.host.focus(u"t1"_s);
        QCOMPARE(environmentToken(), std::optional<QByteArray>("launcher"));
        QTRY_VERIFY(window.window.isActive());
    }

    // Under the offscreen platform there is no window manager to minimise into.
    void offscreenCannotMinimise()
    {
        Window window;
        QCOMPARE(QGuiApplication::platformName(), u"offscreen"_s);
        QVERIFY(!window.host.canMinimize());
    }
};

QTEST_MAIN(QuickWindowHostTest)
#include "tst_quickwindowhost.moc"
