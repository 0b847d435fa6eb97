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

    // The main window's settings: its size and limits, and centred to the
    // pixel (as much space on the left as on the right, above as below).
    void mainWindowSettings()
    {
        Window window;
        window.host.applyMainWindowSettings(QColor(0xF4, 0xF7, 0xF5), u"鸣啾啾"_s);
        QCOMPARE(window.window.size(), QSize(1280, 760));
        QCOMPARE(window.window.minimumSize(), QSize(360, 560));
        QCOMPARE(window.window.title(), u"鸣啾啾"_s);
        const QRect available = window.window.screen()->availableGeometry();
        const QRect frame = window.window.geometry();
        QCOMPARE(frame.left() - available.left(), available.right() - frame.right());
        QCOMPARE(frame.top() - available.top(), available.bottom() - frame.bottom());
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
