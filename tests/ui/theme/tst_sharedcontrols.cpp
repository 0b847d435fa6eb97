/*
 * Loads the QML controls from the built-in module in small probe windows and checks what only
 * shows at run time: loading without warnings, hover, timing, placement and line breaking. Each
 * window test builds its own engine and component, creates the root object, then finds items by
 * object name and reads their properties. The notice tests drive the controls from C++ through the
 * engine's TransientNotice singleton, which NoticeHost follows. The line balancing test needs no
 * QML: it checks LineBalancer against a separate wrapping done by lineLetters.
 */
#include "controls/linebalancer.h"
#include "controls/transientnotice.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>

// A statically linked QML plugin has to be imported by name, or the linker may drop it and "import
// Tovana" would fail in each probe.
Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;

namespace
{

// The letters of each line of `text` wrapped at `width` the way Text.Wrap
// does; punctuation does not count ("续。" is one lone character).
QList<int> lineLetters(const QString &text, const QFont &font, qreal width)
{
    // Lays the text out line by line, giving one entry per line. If the test sentence wraps to two
    // lines and leaves only "续。" on the second, the result is {18, 1}. Empty text may give an
    // empty list, so callers that read the last entry must pass text.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<int> lengths;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line is read: until then the line has no break
        // position and textLength() is not meaningful.
        line.setLineWidth(width);
        const QStringView shown = QStringView(text).mid(line.textStart(), line.textLength());
        lengths.append(int(std::count_if(shown.begin(), shown.end(), [](QChar c) { return c.isLetterOrNumber(); })));
    }
    layout.endLayout();
    return lengths;
}

} // namespace

// The shared controls every screen is built from.
class SharedControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyControlLoads_data()
    {
        QTest::addColumn<QString>("name");
        // Each control is made with no properties set, so a control that gains a required property
        // fails its row here. A new shared control is covered only once its name is added to this
        // list.
        for (const char *name : {"MaterialIcon", "LogoImage",      "StyledText",  "StateLayer", "ElevationShadow", "ButtonContent",  "ButtonBase",
                                 "FilledButton", "OutlinedButton", "TextButton",  "IconButton", "AppToolTip",      "InputSurface",   "FilledTextField",
                                 "InlineNotice", "NoticeHost",     "DialogFrame", "Divider",    "SegmentOption",   "SegmentedSwitch"}) {
            QTest::addRow("%s", name) << QString::fromLatin1(name);
        }
    }

    // Made in a window and shown, so what only fails at run time (a value of
    // the wrong type, a binding loop, a popup without a window) fails here.
    void everyControlLoads()
    {
        QFETCH(QString, name);
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(u"import QtQuick\nimport Tovana\nWindow { width: 400; height: 300; visible: true; %1 {} }"_s.arg(name).toUtf8(),
                          QUrl(u"qrc:/control-probe.qml"_s));
        // Set before create(), because warnings raised while the object is built would otherwise
        // go by unnoticed. The pattern matches any warning that has text.
        QTest::failOnWarning(QRegularExpression(u".+"_s));
        // Declared after the engine, so it is destroyed first; the other window tests rely on the
        // same order.
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(window.get())));
    }

    // The tooltip of an icon button is a popup made on the first hover, not
    // with the button; it then shows after its delay and hides when the
    // pointer leaves.
    void iconButtonMakesItsToolTipOnFirstHover()
    {
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Tovana
            Window {
                width: 300
                height: 200
                visible: true
                // The offscreen platform turns hover off by default; desktops have it on.
                IconButton { objectName: "button"; x: 130; y: 80; hoverEnabled: true; iconName: "visibility"; toolTip: "显示密码" }
            })",
                          QUrl(u"qrc:/tooltip-probe.qml"_s));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *button = root->findChild<QQuickItem *>(u"button"_s);
        QVERIFY(button);
        // The button exists by now but its tooltip must not; this is what proves the popup is made
        // lazily.
        QVERIFY(!root->findChild<QObject *>(u"iconButtonToolTip"_s));

        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseMove(window, centre.toPoint());
        QTRY_VERIFY(root->findChild<QObject *>(u"iconButtonToolTip"_s));
        QObject *toolTip = root->findChild<QObject *>(u"iconButtonToolTip"_s);
        QCOMPARE(toolTip->property("text").toString(), u"显示密码"_s);
        // "opened" turns true only when the popup has finished entering, so this waits out both
        // the delay and any transition.
        QTRY_VERIFY(toolTip->property("opened").toBool());

        // The button starts at (130, 80), so (10, 10) is inside the window but off the button.
        QTest::mouseMove(window, QPoint(10, 10));
        QTRY_VERIFY(!toolTip->property("visible").toBool());
    }

    void noticeIsReplacedAndClosesByItself()
    {
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Tovana
            Window {
                width: 600
                height: 400
                visible: true
                NoticeHost { objectName: "host" }
            })",
                          QUrl(u"qrc:/notice-probe.qml"_s));
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        QObject *host = window->findChild<QObject *>(u"host"_s);
        QVERIFY(host);
        // Looked up after the component has loaded, since the import is what makes sure the type
        // is registered; the id is then resolved per engine, giving the same object the host in
        // this window uses.
        auto *notice = engine.singletonInstance<TransientNotice *>(qmlTypeId("Tovana", 1, 0, "TransientNotice"));
        QVERIFY(notice);
        QVERIFY(!host->property("visible").toBool());

        QElapsedTimer clock;
        clock.start();
        notice->show(u"第一条"_s, true);
        QTRY_VERIFY(host->property("visible").toBool());
        QVERIFY(notice->isError());
        // Long enough to use up most of the first notice's time, yet short enough that it is still
        // up when the second arrives.
        QTest::qWait(2500);

        // The second notice takes the place of the first and gets the full four seconds.
        notice->show(u"第二条"_s);
        QCOMPARE(notice->text(), u"第二条"_s);
        QVERIFY(!notice->isError());
        const qint64 replacedAt = clock.elapsed();
        // Now about 5000 ms have passed since the first notice but only 2500 since the second. A
        // timer that was not restarted would have closed the notice at 4000.
        QTest::qWait(2500);
        QVERIFY2(host->property("visible").toBool(), "still shown after the first notice's time");
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isShown(), 3000);
        QVERIFY(clock.elapsed() - replacedAt >= 4000);
        QTRY_VERIFY(!host->property("visible").toBool());
    }

    // Beside a side panel (the side bar, the brand story) a notice centres on
    // the content next to it, not on the window across the panel's edge.
    void noticeCentresBesideTheLeftPanel()
    {
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Tovana
            Window {
                width: 800
                height: 400
                visible: true
                Rectangle { objectName: "panel"; width: 300; height: parent.height }
                NoticeHost { objectName: "host" }
            })",
                          QUrl(u"qrc:/notice-panel-probe.qml"_s));
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        auto *host = window->findChild<QObject *>(u"host"_s);
        auto *panel = window->findChild<QQuickItem *>(u"panel"_s);
        QVERIFY(host && panel);
        auto *notice = engine.singletonInstance<TransientNotice *>(qmlTypeId("Tovana", 1, 0, "TransientNotice"));
        QVERIFY(notice);
        const auto centre = [host] { return host->property("x").toReal() + host->property("width").toReal() / 2; };

        notice->setLeftPanel(panel);
        notice->show(u"复制成功"_s);
        QTRY_VERIFY(host->property("visible").toBool());
        QVERIFY(host->property("x").toReal() >= 300);
        // The panel covers 0 to 300 of an 800 wide window, so the free part is 500 wide and its
        // middle is 300 + 250 = 550.
        QCOMPARE(qRound(centre()), 550);

        // A panel that goes takes its clearance with it.
        delete panel;
        // Deleting the item also takes it out of its parent, so the window will not delete it
        // again. The notice must drop its pointer at once, while the host's position may follow
        // later, back to 800 / 2 = 400.
        QCOMPARE(notice->leftPanel(), nullptr);
        QTRY_COMPARE(qRound(centre()), 400);
        notice->dismiss();
    }

    // A scroll bar only where there is something to scroll, and drawn only
    // while the view moves.
    void scrollBarOnlyWhereThereIsSomethingToScroll()
    {
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Tovana
            Window {
                width: 300
                height: 200
                visible: true
                Flickable {
                    objectName: "view"
                    anchors.fill: parent
                    contentHeight: 100
                    ScrollBar.vertical: AppScrollBar { objectName: "bar" }
                }
            })",
                          QUrl(u"qrc:/scrollbar-probe.qml"_s));
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        auto *view = window->findChild<QQuickItem *>(u"view"_s);
        auto *bar = window->findChild<QQuickItem *>(u"bar"_s);
        QVERIFY(view && bar);
        // The content is 100 high in a 200 high view, so nothing can scroll.
        QVERIFY(!bar->isVisible());

        view->setProperty("contentHeight", 600);
        QTRY_VERIFY(bar->isVisible());
        // Two things are checked apart: the bar's visibility tells whether there is a range to
        // scroll, and the opacity of its handle tells whether the view is moving.
        auto *handle = bar->property("contentItem").value<QQuickItem *>();
        QVERIFY(handle);
        QCOMPARE(handle->opacity(), 0);
        // A negative vertical velocity moves towards the end of the content. From the top, a
        // positive one would have nowhere to go.
        QVERIFY(QMetaObject::invokeMethod(view, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -2000)));
        QTRY_VERIFY(handle->opacity() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(handle->opacity(), 0, 5000);

        // 150 still fits in 200, so the bar has to go again although the content is not empty.
        view->setProperty("contentHeight", 150);
        QTRY_VERIFY(!bar->isVisible());
    }

    void balancedLinesKeepTheirCountWithoutALoneCharacter()
    {
        const QString text = u"未能自动打开 演示应用，可复制返回链接继续。"_s;
        QFont font;
        font.setPixelSize(14);
        const auto mode = int(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qreal orphaning = 0;
        // Narrows the text a pixel at a time from 400 and stops at the widest width whose last
        // line holds a single letter. Searching keeps the test independent of the font installed,
        // as no fixed width would give a lone character with every font.
        for (qreal width = 400; width > 60 && orphaning == 0; --width) {
            if (lineLetters(text, font, width).constLast() == 1)
                orphaning = width;
        }
        QVERIFY2(orphaning > 0, "no width leaves one character alone");

        const qreal balanced = LineBalancer::balancedWidth(text, font, orphaning, mode);
        const QList<int> lines = lineLetters(text, font, balanced);
        // Balancing may move the breaks but must not add a line, or the text would grow taller
        // than it was unbalanced.
        QCOMPARE(lines.size(), lineLetters(text, font, orphaning).size());
        QCOMPARE_GT(lines.constLast(), 1);
        // The narrowest such width: a pixel less needs another line.
        QCOMPARE_GT(lineLetters(text, font, balanced - 1).size(), lines.size());

        // One line, or no wrapping at all: the width stays.
        QCOMPARE(LineBalancer::balancedWidth(text, font, 2000, mode), 2000.0);
        QCOMPARE(LineBalancer::balancedWidth(text, font, orphaning, int(QTextOption::NoWrap)), orphaning);
    }
};

// Starts the GUI application that the windows and font metrics need, then runs the private slots.
QTEST_MAIN(SharedControlsTest)
#include "tst_sharedcontrols.moc"
