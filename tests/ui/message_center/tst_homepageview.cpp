/*
 * Runs the message center's QML screens against a scripted service and checks what a user would
 * see: geometry, texts, focus, and the requests that go out. A test first scripts the service's
 * answers, then builds either the whole page or the list panel alone, and then looks items up by
 * object name to measure, click or type at them. The fixture, clipboard, states and view are
 * members made afresh for each test, and they must go in a fixed order, view first. QML warnings
 * raised during a test fail it at cleanup, even when its own checks passed.
 */
#include "services/appservices.h"
#include "app/tovanaappstate.h"
#include "controls/transientnotice.h"
#include "message_center/homepagestate.h"
#include "pendingevents.h"
#include "qmlwarnings.h"
#include "screenview.h"
#include "signedinfixture.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin has to be imported by macro, or its types would not be registered
// when the view loads the screens.
Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;

namespace
{
// Number, id and title go together: 7 gives id "m7" and title "消息 7". Tests rely on this to tell
// from a drawn title which record a row holds. A row's index is one less than its number in a list
// that starts at message 1.
QJsonObject record(int number, bool unread, const QString &body = u"正文"_s)
{
    QJsonObject message{{u"id"_s, u"m%1"_s.arg(number)}, {u"title"_s, u"消息 %1"_s.arg(number)}, {u"body"_s, body},
                        {u"level"_s, u"info"_s},         {u"source_name"_s, u"演示应用"_s},      {u"created_at"_s, u"2024-03-07T09:05:00+08:00"_s}};
    // An unread message still carries the read_at key, with a JSON null as its value; a read one
    // carries a time.
    message.insert(u"read_at"_s, unread ? QJsonValue() : QJsonValue(u"2024-03-07T10:00:00"_s));
    return message;
}

// A first page of `count` messages (numbered from 1) out of `total`.
FakeService::Answer page(int count, int total, bool unread = false, const QString &body = u"正文"_s)
{
    // A count of 0 skips the loop and sends an empty array. The count may also differ from the
    // total in either direction, which the tests of the count line and of the empty list use.
    QJsonArray items;
    for (int number = 1; number <= count; ++number) {
        items.append(record(number, unread, body));
    }
    // The unread flag holds for the whole inbox, not just for the records sent: page(3, 3, true)
    // reports 3 unread, and with the flag off the number is 0 whatever the total.
    return FakeService::json(
        200,
        {{u"data"_s, items}, {u"meta"_s, QJsonObject{{u"page"_s, 1}, {u"total"_s, total}, {u"all_total"_s, total}, {u"unread_total"_s, unread ? total : 0}}}});
}

// Page `number` of 20 messages out of `total`, numbered on from the pages before it.
FakeService::Answer laterPage(int number, int total)
{
    QJsonArray items;
    // Page 2 holds messages 21 to 40 and page 10 holds 181 to 200. The page is filled to 20
    // whatever the total says, so the total should be at least number * 20.
    for (int message = (number - 1) * 20 + 1; message <= number * 20; ++message) {
        items.append(record(message, false));
    }
    return FakeService::json(
        200, {{u"data"_s, items}, {u"meta"_s, QJsonObject{{u"page"_s, number}, {u"total"_s, total}, {u"all_total"_s, total}, {u"unread_total"_s, 0}}}});
}

// The tiles the list has made, by row.
QMap<int, QQuickItem *> tilesOf(const QQuickItem *list)
{
    // Keyed by row, so the map is sorted: first() is the topmost tile made and lastKey() the
    // bottommost, whatever order the children were created in.
    QMap<int, QQuickItem *> tiles;
    for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems()) {
        // The content item can have children that are not tiles. Only the start of the class name
        // is compared, because the QML engine appends a generated suffix to the names of types
        // written in QML.
        if (QByteArray(child->metaObject()->className()).startsWith("MessageTile")) {
            tiles.insert(child->property("index").toInt(), child);
        }
    }
    return tiles;
}

// Needs an existing tile that has its title item, so callers first wait until tilesOf() holds the
// row they ask about.
QString titleOf(const QQuickItem *tile)
{
    return tile->findChild<QQuickItem *>(u"tileTitle"_s)->property("text").toString();
}
}

// The message center as drawn: which frame shows at which width, the list
// panel's own breakpoints and texts, the dialogs and the keyboard.
class HomePageViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInFixture> m_fixture;
    std::unique_ptr<FakeLinkReceiver> m_links;
    std::unique_ptr<FakeClipboard> m_clipboard;
    // Filled again by showHomePage() or showPanel() from the current test's fixture. The states
    // get the address of this member, and it is declared before them so that it is destroyed after
    // them.
    AppServices m_services;
    std::unique_ptr<TovanaAppState> m_appState;
    // Set only by showPanel(). Tests of the whole page leave it null and use state() instead.
    std::unique_ptr<HomePageState> m_panelState;
    std::unique_ptr<QQuickView> m_view;

    // Usable only after one of the show functions has succeeded, since it goes through the view.
    QQuickItem *root() const { return m_view->rootObject(); }

    // The first item below the root with this object name that is part of the scene.
    QQuickItem *find(const QString &name) const { return findInScene(m_view->contentItem(), name); }

    // The page creates its own state object, so it is looked up below the root. The state of a
    // panel shown alone is made outside the view and is reached through m_panelState.
    HomePageState *state() const { return root()->findChild<HomePageState *>(); }

    // False both for an item that is hidden and for one that was never made; where the difference
    // matters a test also calls find(). Visibility here is the effective one, so an item inside a
    // hidden parent counts as not shown.
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }

    // Must run before a show function, because showing starts the first load. Further answers
    // scripted for the messages path queue up behind the one given here, as showTwoHundred() does
    // with its later pages.
    void scriptInbox(const FakeService::Answer &messages)
    {
        m_fixture->service.script("GET", u"/api/v1/me"_s,
                                  FakeService::json(200, {{u"data"_s, QJsonObject{{u"account"_s, u"1234567890"_s}, {u"display_name"_s, u"小鸣"_s}}}}));
        m_fixture->service.script("GET", u"/api/v1/messages"_s, messages);
        m_fixture->service.script("GET", u"/api/v1/messages/stream"_s, FakeService::stream());
    }

    bool load(const QString &file, QSize size, const QVariantMap &properties)
    {
        // The properties are handed over together with the file, so the screen has its state from
        // the start. No view means that the screen could not be shown.
        m_view = showScreen(file, size, properties);
        return m_view != nullptr;
    }

    // The whole screen as the root makes it, waiting for its first load.
    bool showHomePage(QSize size)
    {
        // The services are filled in before the app state is made, as that is where it gets their
        // address.
        m_services.session = m_fixture->session.get();
        m_services.api = m_fixture->api.get();
        m_services.clipboard = m_clipboard.get();
        m_appState = std::make_unique<TovanaAppState>(&m_services, m_links.get(), nullptr);
        if (!load(u"message_center/HomePage.qml"_s, size, {{u"appState"_s, QVariant::fromValue(m_appState.get())}})) {
            return false;
        }
        // Waits for both: a state that is ready does not by itself mean that the layout is
        // visible. The lambda is run again and again while events are processed, and the result is
        // false if the time runs out.
        return QTest::qWaitFor([&] { return state()->view() == HomePageState::View::Ready && shown(u"homeLayout"_s); });
    }

    // The list panel alone, `innerWidth` wide inside its card, over a loaded state of its own.
    bool showPanel(int innerWidth)
    {
        // The state is loaded to the end before the view exists, so the panel is drawn with its
        // rows from the start and tests need no wait for a first load.
        m_panelState = std::make_unique<HomePageState>();
        m_services.session = m_fixture->session.get();
        m_services.api = m_fixture->api.get();
        // Has to come before load(), which needs the services to send its request.
        m_panelState->setProperty("services", QVariant::fromValue(&m_services));
        awaitTask(m_panelState->load());
        // Not compact: 24 of padding at either side.
        return load(u"message_center/MessagePanel.qml"_s, QSize(innerWidth + 48, 700), {{u"pageState"_s, QVariant::fromValue(m_panelState.get())}});
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const { QTest::keyClick(m_view.get(), key, modifiers); }

    // Clicks the middle of the item, measured in the root's coordinates and used as a window
    // position. This works as long as the root starts at the window's corner and the item is
    // scrolled into view.
    void click(QQuickItem *item) const { QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, geometryIn(item, root()).center().toPoint()); }

    // Gives the focused item if it is the named item or lies inside it, else null. The descendants
    // count because a composed field can hand the focus to an inner text input.
    QQuickItem *activeInside(const QString &name) const
    {
        QQuickItem *focused = m_view->activeFocusItem();
        QQuickItem *container = find(name);
        return focused && container && (focused == container || container->isAncestorOf(focused)) ? focused : nullptr;
    }

    // The page does the scrolling, not the list, so the scroll position that tests read and set is
    // this item's contentY.
    QQuickItem *pageFlickable() const { return find(u"messagesPage"_s)->property("flickable").value<QQuickItem *>(); }

    // The screen over 200 messages, ten pages of 20 asked for one after another as 加载更多 does.
    bool showTwoHundred(QSize size)
    {
        // All ten answers are scripted before the first request goes out; each request then takes
        // the next page in turn.
        scriptInbox(page(20, 200));
        for (int number = 2; number <= 10; ++number) {
            m_fixture->service.script("GET", u"/api/v1/messages"_s, laterPage(number, 200));
        }
        if (!showHomePage(size)) {
            return false;
        }
        // Waiting for each page before asking for the next keeps them in order. After the first
        // load nine more make 10 * 20 = 200, the reported total, and canLoadMore() turns false.
        while (state()->inbox()->canLoadMore()) {
            awaitTask(state()->loadMore());
        }
        return state()->inbox()->messages()->rowCount() == 200 && find(u"messageList"_s)->property("count").toInt() == 200;
    }

    // The list as the page shows it, wherever it is scrolled: every tile at its row's
    // place in the rows' full height (no gap, no overlap, no drift of the list
    // against the page), a tile for every row the viewport shows, and not many
    // more. Empty when so, else what is wrong.
    QString rowsAsShownFault(const QQuickItem *list) const
    {
        // The result is a text and not a bool so that callers can retry until it is empty and, if
        // it never is, print what was wrong last.
        const QMap<int, QQuickItem *> tiles = tilesOf(list);
        if (tiles.isEmpty()) {
            return u"no tiles"_s;
        }
        const qreal spacing = list->property("spacing").toReal();
        // The topmost tile sets the measure for one row, its spacing included; the loop below then
        // holds every other tile to it.
        const qreal row = tiles.first()->height() + spacing;
        const int count = list->property("count").toInt();
        const QQuickItem *space = list->parentItem();
        // There is no spacing after the last row. With tiles 90 high and a spacing of 10, a row
        // takes 100 and 200 rows need 200 * 100 - 10 = 19990.
        if (!qFuzzyCompare(space->height(), count * row - spacing)) {
            return u"the rows take %1, %2 rows of %3 need %4"_s.arg(space->height()).arg(count).arg(row).arg(count * row - spacing);
        }
        for (auto [index, tile] : tiles.asKeyValueRange()) {
            const qreal y = tile->mapToItem(space, QPointF(0, 0)).y();
            // qFuzzyCompare works relative to the size of its arguments and is of no use when one
            // of them is 0. Row 0 belongs at exactly 0, so both sides are moved up by 1.
            if (!qFuzzyCompare(y + 1, index * row + 1) || !qFuzzyCompare(tile->height() + spacing, row)) {
                return u"row %1 at %2, %3 high; expected at %4, %5 high"_s.arg(index).arg(y).arg(tile->height()).arg(index * row).arg(row - spacing);
            }
        }

        const QRectF viewport = geometryIn(pageFlickable(), root());
        const qreal spaceTop = space->mapToItem(root(), QPointF(0, 0)).y();
        // With rows of 100, a viewport from 0 to 700 and the list's top scrolled to -1250, the
        // first row shown is 1250 / 100 = 12 and the last is 1950 / 100 = 19. The clamps cover a
        // list that starts below the viewport's top or ends above its bottom.
        const int firstShown = qMax(0, int((viewport.top() - spaceTop) / row));
        const int lastShown = qMin(count - 1, int((viewport.bottom() - spaceTop) / row));
        for (int index = firstShown; index <= lastShown; ++index) {
            if (!tiles.contains(index) || !tiles.value(index)->isVisible()) {
                return u"row %1 is on screen without a tile"_s.arg(index);
            }
        }
        // What the screen shows, and the list's cache buffer at either side.
        const qreal cache = list->property("cacheBuffer").toReal();
        // With a viewport of 700, a cache of 200 and rows of 100 this is 1100 / 100 + 3 = 14. The
        // extra rows are needed because a stretch of that height can cut through a row at either
        // end.
        const int bound = int((viewport.height() + 2 * cache) / row) + 3;
        if (tiles.size() > bound) {
            return u"%1 tiles, at most %2 expected"_s.arg(tiles.size()).arg(bound);
        }
        return {};
    }

private Q_SLOTS:
    // Capturing is switched on once for the whole run; init() only empties what has been
    // collected.
    void initTestCase() { QmlWarnings::capture(); }

    void init()
    {
        // Emptied before anything else is made, so that whatever is collected from here on belongs
        // to this test.
        QmlWarnings::clear();
        m_fixture = std::make_unique<SignedInFixture>();
        m_links = std::make_unique<FakeLinkReceiver>();
        m_clipboard = std::make_unique<FakeClipboard>();
    }

    void cleanup()
    {
        // The view goes first, because its bindings read the states; the states go next, because
        // they use the session and api that the fixture owns. In another order, something still
        // alive would look at objects already gone.
        m_view.reset();
        m_panelState.reset();
        m_appState.reset();
        m_fixture.reset();
        // Events still queued are handled before the warnings are read, so that a warning raised
        // during teardown counts against this test and not the next one.
        deliverPendingEvents();
        QVERIFY2(QmlWarnings::collected().isEmpty(), qPrintable(QmlWarnings::collected().join(u'\n')));
    }

    void frameFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");

        // The rows take both sides of the breakpoint at 900, and one width well away from it on
        // either side.
        QTest::addRow("1280") << 1280 << true;
        QTest::addRow("900, the first wide width") << 900 << true;
        QTest::addRow("899") << 899 << false;
        QTest::addRow("360, the narrowest window") << 360 << false;
    }

    void frameFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);

        // Three messages, all unread: the 3 comes back in the header's pill and in the label of
        // the bottom navigation.
        scriptInbox(page(3, 3, true));
        // Start on the other side of 900 and in the account section: the resize must keep the section.
        QVERIFY(showHomePage(QSize(wide ? 600 : 1280, 760)));
        state()->setSection(HomePageState::Section::Account);
        m_view->resize(width, 760);
        // Resizing a window is asynchronous. Without this wait the checks below could still see
        // the frame of the starting width.
        QTRY_COMPARE(root()->width(), qreal(width));

        // Only this check waits. Once the side bar has switched, the bottom navigation and the
        // header must agree with it at once, so there is no moment with both frames or neither.
        QTRY_COMPARE(shown(u"sideBar"_s), wide);
        QCOMPARE(shown(u"bottomNavigation"_s), !wide);
        QCOMPARE(shown(u"headerLogo"_s), !wide);
        QCOMPARE(shown(u"headerMenuButton"_s), !wide);
        QCOMPARE(find(u"headerTitle"_s)->property("text").toString(), u"我的啾啾号"_s);
        QVERIFY2(!shown(u"unreadPill"_s), "the account section shows no unread count in the header");
        QTRY_VERIFY(shown(u"accountCard"_s));

        state()->setSection(HomePageState::Section::Messages);
        QTRY_VERIFY(!shown(u"accountCard"_s));
        QCOMPARE(shown(u"messageSummary"_s), wide);
        // The pill's text is read from the first item found below it, so a new item placed ahead
        // of the label would break this check.
        QCOMPARE(find(u"unreadPill"_s)->findChild<QQuickItem *>()->property("text").toString(), u"3 条未读"_s);
        if (wide) {
            QCOMPARE(geometryIn(find(u"sideBar"_s), root()), QRectF(0, 0, 244, 760));
            QCOMPARE(find(u"sideBar"_s)->findChild<QQuickItem *>(u"navBadge"_s)->isVisible(), true);
        } else {
            QQuickItem *navigation = find(u"bottomNavigation"_s);
            // The bar is 68 high and sits at the bottom edge: in a window of 760 it starts at 692.
            QCOMPARE(geometryIn(navigation, root()), QRectF(0, 760 - 68, width, 68));
            QCOMPARE(navigation->findChild<QQuickItem *>(u"navMessages"_s)->property("text").toString(), u"消息 (3)"_s);
        }
        // Notices keep clear of the bottom navigation, and only while it is there.
        auto *notice = m_view->engine()->singletonInstance<TransientNotice *>(qmlTypeId("Tovana", 1, 0, "TransientNotice"));
        // The notice is a singleton of this view's engine, so the clearance read here is the one
        // this page has set. It must equal the height of the bottom navigation checked above.
        QCOMPARE(notice->property("bottomClearance").toReal(), wide ? 0.0 : 68.0);
    }

    void signOutFromEitherMenu_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("opener");

        // The opener is an object name, so one test body serves both menus.
        QTest::addRow("wide: the identity row") << 1280 << u"identityRow"_s;
        QTest::addRow("narrow: the header's dots") << 600 << u"headerMenuButton"_s;
    }

    void statusSaysWhetherMessagesArriveLive_data()
    {
        QTest::addColumn<int>("width");
        QTest::addRow("wide: the side bar's card") << 1280;
        QTest::addRow("narrow: the header") << 360;
    }

    void statusSaysWhetherMessagesArriveLive()
    {
        QFETCH(int, width);
        scriptInbox(page(0, 0, true));
        QVERIFY(showHomePage(QSize(width, 760)));
        // The narrow frame has the status as plain header text. The wide one is read through the
        // card's accessible name, which joins the parts with a comma where the header uses a dot.
        // A card without an accessible interface gives an empty text and so fails the comparison.
        const auto said = [&] {
            if (width < 900) {
                return find(u"headerSubtitle"_s)->property("text").toString();
            }
            QAccessibleInterface *card = QAccessible::queryAccessibleInterface(find(u"serviceStatus"_s));
            return card ? card->text(QAccessible::Name) : QString();
        };
        // A page that is ready has its messages, but its stream may still be connecting, so the
        // live state is waited for separately.
        QTRY_COMPARE(state()->liveStream()->status(), LiveStream::Status::Live);
        QCOMPARE(said(), width < 900 ? u"实时接收属于你的每一条通知"_s : u"通知服务已开启，新消息将实时送达"_s);

        // Ending the open streams from the service's side stands for a lost connection; the text
        // has to change without any action by the user.
        m_fixture->service.endStreams();
        QTRY_COMPARE(said(), width < 900 ? u"正在重新连接 · 连接刚刚中断，恢复后补齐消息"_s : u"正在重新连接，连接刚刚中断，恢复后补齐消息"_s);
    }

    void signOutFromEitherMenu()
    {
        QFETCH(int, width);
        QFETCH(QString, opener);

        scriptInbox(page(1, 1));
        // Scripted before the menu is opened, so that the request sent by the click finds its
        // answer.
        m_fixture->service.script("POST", u"/api/v1/auth/logout"_s, FakeService::empty(204));
        QVERIFY(showHomePage(QSize(width, 760)));
        click(find(opener));
        QQuickItem *item = nullptr;
        // The item may not exist until the menu opens, so the lookup is repeated on each try. A
        // height above 0 means that it has been laid out and has a middle to click.
        QTRY_VERIFY((item = find(u"signOutItem"_s)) && item->isVisible() && item->height() > 0);
        QCOMPARE(item->property("text").toString(), u"退出登录"_s);
        QTRY_VERIFY(geometryIn(item, root()).intersects(QRectF(0, 0, width, 760)));
        click(item);
        QTRY_VERIFY(!m_fixture->session->isSignedIn());
        // Signing out must reach the service, and exactly once, not just clear the session on this
        // side.
        QCOMPARE(m_fixture->service.requestsTo(u"/api/v1/auth/logout"_s).size(), 1);
    }

    // What no one has opened yet is not made: the account section, the
    // dialogs and the filter sheet come with their first opening; the
    // section stays for the fade back.
    void partsAreMadeWhenFirstOpened()
    {
        scriptInbox(page(3, 3, false));
        QVERIFY(showHomePage(QSize(420, 760)));
        QTRY_VERIFY(shown(u"messageSummary"_s) || shown(u"message-more-filters"_s));
        // Popups are not in the scene while closed: they are looked for among the page's objects.
        for (const QString &name : {u"accountPage"_s, u"messageDialog"_s, u"deleteConfirmation"_s, u"filterSheet"_s}) {
            QVERIFY2(!root()->findChild<QObject *>(name), qPrintable(name));
        }

        state()->setSection(HomePageState::Section::Account);
        QTRY_VERIFY(shown(u"accountCard"_s));
        state()->setSection(HomePageState::Section::Messages);
        QTRY_VERIFY(!shown(u"accountPage"_s));
        // Hidden after the fade but still made: shown() is false here while find() gives the item.
        QVERIFY(find(u"accountPage"_s));

        state()->startOpenMessage(0);
        QTRY_VERIFY(shown(u"messageDialogBody"_s));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"messageDialogBody"_s));

        click(find(u"message-more-filters"_s));
        QTRY_VERIFY(shown(u"sheetApplyButton"_s));
        QVERIFY(root()->findChild<QObject *>(u"filterSheet"_s));
    }

    void copyButtonPutsTheNumberOnTheClipboard()
    {
        scriptInbox(page(1, 1));
        QVERIFY(showHomePage(QSize(1280, 760)));
        state()->setSection(HomePageState::Section::Account);
        QTRY_VERIFY(shown(u"copyAccountButton"_s));
        QCOMPARE(find(u"accountNumber"_s)->property("text").toString(), u"1234567890"_s);
        click(find(u"copyAccountButton"_s));
        // The whole list is compared, so the test also fails if one click copies twice or copies
        // something else as well.
        QTRY_COMPARE(m_clipboard->texts, QStringList{u"1234567890"_s});
    }

    void searchBarFollowsItsOwnWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");

        QTest::addRow("680, the first wide width") << 680 << true;
        QTest::addRow("679") << 679 << false;
    }

    void searchBarFollowsItsOwnWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);

        // The width is that of the bar itself. At 680 the window is 728 wide, far below the page's
        // own breakpoint at 900, and the wide bar must show all the same.
        scriptInbox(page(2, 2));
        QVERIFY(showPanel(width));
        QCOMPARE(find(u"message-search-filters"_s)->width(), qreal(width));
        QCOMPARE(shown(u"wideSearchBar"_s), wide);
        QCOMPARE(shown(u"narrowSearchBar"_s), !wide);
        if (wide) {
            // Search and source share what the level field and the button leave, 5 : 3.
            const qreal search = find(u"searchField"_s)->width();
            const qreal source = find(u"sourceField"_s)->width();
            QCOMPARE(find(u"levelField"_s)->width(), 170.0);
            // At 5 : 3 the two products are equal, for example 300 * 3 = 180 * 5 = 900. One pixel
            // of rounding shifts the first product by 3 and the second by 5, so 8 allows for one
            // pixel in each field.
            QVERIFY2(qAbs(search * 3 - source * 5) <= 8, qPrintable(u"%1 : %2"_s.arg(search).arg(source)));
            QVERIFY2(!shown(u"clearButton"_s), "nothing to clear without a filter");
            // Reloads the list, so the wait ends with the filter applied and the button can be
            // checked right away.
            awaitTask(m_panelState->setUnreadFilter(true));
            QVERIFY2(shown(u"clearButton"_s), "unread-only alone is a filter");
        } else {
            QVERIFY(shown(u"message-search-button"_s));
            QVERIFY(shown(u"message-more-filters"_s));
            QVERIFY(!shown(u"moreFiltersDot"_s));
        }
        // Text beyond the longest length is cut off.
        QCOMPARE(find(u"searchField"_s)->property("maximumLength").toInt(), 200);
    }

    void panelHeaderStacksBelow280_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneRow");

        QTest::addRow("280 side by side") << 280 << true;
        QTest::addRow("279 stacked") << 279 << false;
    }

    void panelHeaderStacksBelow280()
    {
        QFETCH(int, width);
        QFETCH(bool, oneRow);

        scriptInbox(page(1, 1));
        QVERIFY(showPanel(width));
        const QRectF title = geometryIn(find(u"panelTitle"_s), root());
        const QRectF count = geometryIn(find(u"countLine"_s), root());
        const QRectF tabs = geometryIn(find(u"message-filter-tabs"_s), root());
        if (oneRow) {
            // Side by side means two things: the tabs start to the right of the title, and they
            // begin above the lower edge of the count line, so that the two share a band of
            // height.
            QVERIFY(tabs.left() >= title.right());
            QVERIFY(tabs.top() < count.bottom());
        } else {
            QVERIFY(tabs.top() >= count.bottom());
            QCOMPARE(tabs.left(), title.left());
        }
        // The content starts 24 from the window's left edge, so its right edge is at width + 24:
        // 304 for the 280 case. The tabs must not run into the padding beyond it.
        QVERIFY(tabs.right() <= width + 24);
    }

    void countLineAndLoadMore_data()
    {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("countLine");
        QTest::addColumn<bool>("loadMore");

        QTest::addRow("20 of 45") << 20 << 45 << u"已加载 20 条，共 45 条结果"_s << true;
        QTest::addRow("all 45") << 45 << 45 << u"共 45 条结果"_s << false;
        // The loaded rows can outnumber the reported total. The line then gives the total alone
        // and no further page is offered.
        QTest::addRow("more loaded than total") << 3 << 2 << u"共 2 条结果"_s << false;
    }

    void countLineAndLoadMore()
    {
        QFETCH(int, loaded);
        QFETCH(int, total);
        QFETCH(QString, countLine);
        QFETCH(bool, loadMore);

        scriptInbox(page(loaded, total));
        QVERIFY(showPanel(700));
        QCOMPARE(find(u"countLine"_s)->property("text").toString(), countLine);
        QTRY_COMPARE(find(u"messageList"_s)->property("count").toInt(), loaded);
        QCOMPARE(shown(u"loadMoreButton"_s), loadMore);
        QVERIFY(!shown(u"emptyMessages"_s));
        if (!loadMore) {
            return;
        }

        // While the next page is held, the button says so, spins and cannot be pressed.
        QQuickItem *button = find(u"loadMoreButton"_s);
        QCOMPARE(button->property("text").toString(), u"加载更多"_s);
        // An empty page on purpose: once it is released the list still has 20 of 45, so the button
        // stays and can be checked again. Being held keeps the loading state in place for as long
        // as the checks need it.
        FakeService::Answer held = page(0, total);
        held.held = true;
        m_fixture->service.script("GET", u"/api/v1/messages"_s, held);
        click(button);
        QTRY_VERIFY(m_panelState->inbox()->isLoadingMore());
        QCOMPARE(button->property("text").toString(), u"正在加载"_s);
        QVERIFY(!button->isEnabled());
        QVERIFY(shown(u"loadMoreSpinner"_s));
        QCOMPARE(find(u"loadMoreSpinner"_s)->width(), 16.0);
        m_fixture->service.releaseHeld();
        QTRY_VERIFY(!m_panelState->inbox()->isLoadingMore());
        // The button must become usable again after the answer, even though that answer brought no
        // rows.
        QVERIFY(button->isEnabled());
    }

    void emptyList_data()
    {
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("line");

        QTest::addRow("no filter") << false << u"还没有消息"_s << u"新通知到达后会显示在这里"_s;
        QTest::addRow("unread only") << true << u"没有匹配的消息"_s << u"换个关键词或调整筛选条件试试"_s;
    }

    void emptyList()
    {
        QFETCH(bool, filtered);
        QFETCH(QString, heading);
        QFETCH(QString, line);

        // The service reports more than it sent: still no load-more under an empty list.
        scriptInbox(page(0, 5));
        QVERIFY(showPanel(700));
        // The filtered list is empty as well; only the wording differs, since here changing the
        // filter could help.
        if (filtered) {
            awaitTask(m_panelState->setUnreadFilter(true));
        }
        QVERIFY(shown(u"emptyMessages"_s));
        QCOMPARE(find(u"emptyHeading"_s)->property("text").toString(), heading);
        QCOMPARE(find(u"emptyLine"_s)->property("text").toString(), line);
        QVERIFY(!shown(u"messageList"_s));
        QVERIFY(!shown(u"loadMoreButton"_s));
    }

    void dialogStaysInsideTheWindow_data()
    {
        QTest::addColumn<QSize>("window");

        QTest::addRow("1000 high") << QSize(1280, 1000);
        QTest::addRow("narrowest") << QSize(360, 560);
    }

    void dialogStaysInsideTheWindow()
    {
        QFETCH(QSize, window);

        // 300 lines joined by line breaks are far taller than either window, so the dialog has to
        // reach its height limit and scroll.
        scriptInbox(page(1, 1, false, QStringList(300, u"很长的一行正文，"_s).join(u'\n')));
        QVERIFY(showHomePage(window));
        state()->startOpenMessage(0); // read already: no request, the dialog at once
        QQuickItem *body = find(u"messageDialogBody"_s);
        QVERIFY(body);
        QTRY_VERIFY(body->isVisible());
        QQuickItem *frame = body->parentItem();
        // The frame is scaled while it opens. Measuring before it reaches 1.0 would give a
        // rectangle too small and let a dialog that is too large pass.
        QTRY_COMPARE(frame->scale(), 1.0);

        const QRectF dialog = geometryIn(frame, root());
        QVERIFY2(dialog.width() <= 620, qPrintable(QString::number(dialog.width())));
        // The limit is 840 in the window of 1000 and 470.4 in the one of 560. In the window 360
        // wide it is not the 620 but the margins below that bound the width, at 360 - 56 = 304.
        QVERIFY2(dialog.height() <= window.height() * 0.84, qPrintable(QString::number(dialog.height())));
        QVERIFY(dialog.left() >= 28 && dialog.top() >= 28);
        QVERIFY(dialog.right() <= window.width() - 28 && dialog.bottom() <= window.height() - 28);
        // The close and done buttons are outside the scrolled part, so a long body must not push
        // them out of the frame.
        for (const QString &name : {u"dialogCloseButton"_s, u"dialogDoneButton"_s}) {
            const QRectF button = geometryIn(find(name), root());
            QVERIFY2(dialog.contains(button), qPrintable(name));
        }
        // Only the middle scrolls, and it has to.
        QVERIFY(body->property("contentHeight").toReal() > body->height());
        QCOMPARE(find(u"dialogTitle"_s)->property("text").toString(), u"消息 1"_s);

        // The body keeps its line breaks and spaces its lines at 1.7 times its 16 pixel font.
        auto *document = find(u"dialogBody"_s)->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        // Each line break in the text must start a new block, so the 300 lines give 300 blocks. If
        // they were run together there would be fewer.
        QCOMPARE(document->blockCount(), 300);
        for (const QTextBlock &block : {document->firstBlock(), document->lastBlock()}) {
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
            // 1.7 * 16 is 27.2, and the line height is a whole number of pixels. The first and the
            // last block are checked to show that the spacing reaches the whole document.
            QCOMPARE(block.blockFormat().lineHeight(), 27.0);
        }

        press(Qt::Key_Escape);
        QTRY_VERIFY(!body->isVisible());
    }

    void keyboardWorksTheList()
    {
        scriptInbox(page(3, 3));
        QVERIFY(showHomePage(QSize(1280, 760)));
        m_view->requestActivate();
        // Keyboard focus belongs to the active window, so the focus checks below make sense only
        // after this.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));

        press(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(activeInside(u"searchField"_s));

        const qsizetype before = m_fixture->service.requestsTo(u"/api/v1/messages"_s).size();
        press(Qt::Key_F5);
        press(Qt::Key_R, Qt::ControlModifier);
        // Each of the two shortcuts sends a request of its own, the second one even if the first
        // is not answered yet.
        QTRY_COMPARE(m_fixture->service.requestsTo(u"/api/v1/messages"_s).size(), before + 2);
        // Sent is not landed: the keyboard goes to the list once the reloaded rows are in.
        QTRY_VERIFY(!state()->inbox()->isLoading());

        QQuickItem *list = find(u"messageList"_s);
        // Focus given with the Tab reason counts as coming from the keyboard, which goes with the
        // focus ring checked further down.
        list->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        // Two steps from row 0 lead to row 2, which holds message 3; the dialog and the deletion
        // below are about that one.
        QCOMPARE(list->property("currentIndex").toInt(), 2);
        QQuickItem *current = list->property("currentItem").value<QQuickItem *>();
        QVERIFY(current->property("focusRing").toBool());

        press(Qt::Key_Return);
        QTRY_VERIFY(shown(u"messageDialogBody"_s));
        QCOMPARE(find(u"dialogTitle"_s)->property("text").toString(), u"消息 3"_s);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"messageDialogBody"_s));
        // The keyboard is back on the list, at the same tile.
        QTRY_VERIFY(list->hasActiveFocus());
        QCOMPARE(list->property("currentIndex").toInt(), 2);

        // Delete asks first; Escape is a no and sends nothing.
        press(Qt::Key_Delete);
        QTRY_VERIFY(shown(u"deleteConfirmationText"_s));
        QCOMPARE(find(u"deleteConfirmationText"_s)->property("text").toString(), u"“消息 3”将从你的账号中永久删除，其他已登录设备也会同步删除。"_s);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"deleteConfirmationText"_s));
        // That nothing is sent cannot be waited for, so a short pause gives an unwanted request
        // time to show up before the check.
        QTest::qWait(50);
        QVERIFY(m_fixture->service.requestsTo(u"/api/v1/messages/m3"_s).isEmpty());

        // "删除" deletes.
        m_fixture->service.script("DELETE", u"/api/v1/messages/m3"_s, FakeService::empty(204));
        // The Delete key goes to the focused item. Pressed before the focus is back from the
        // closed dialog, it would not reach the list.
        QTRY_VERIFY(list->hasActiveFocus());
        press(Qt::Key_Delete);
        QTRY_VERIFY(shown(u"confirmDeleteButton"_s));
        click(find(u"confirmDeleteButton"_s));
        // The row goes away once the service has confirmed; the count falls from 3 to 2 and a
        // single request was needed.
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QCOMPARE(m_fixture->service.requestsTo(u"/api/v1/messages/m3"_s).size(), 1);
    }

    void longListMakesTilesOnlyForWhatIsShown_data()
    {
        QTest::addColumn<QSize>("window");

        QTest::addRow("wide") << QSize(1280, 760);
        QTest::addRow("narrowest") << QSize(360, 640);
    }

    void longListMakesTilesOnlyForWhatIsShown()
    {
        QFETCH(QSize, window);

        QVERIFY(showTwoHundred(window));
        QQuickItem *list = find(u"messageList"_s);
        QQuickItem *flickable = pageFlickable();
        QString fault;
        QTRY_VERIFY(tilesOf(list).contains(0));
        // The fault is assigned inside the condition, so each try computes it again and the
        // message printed is that of the last try. The retry gives the layout time to settle.
        QTRY_VERIFY2((fault = rowsAsShownFault(list)).isEmpty(), qPrintable(fault));
        QCOMPARE(titleOf(tilesOf(list).value(0)), u"消息 1"_s);

        // The largest scroll position: the content's height less the part that is visible.
        const qreal end = flickable->property("contentHeight").toReal() - flickable->height();
        // Jumps down twice and then back up, each much further than one screen, so tiles have to
        // be made for rows with no neighbour already there.
        for (const qreal contentY : {end / 2, end, end / 3}) {
            flickable->setProperty("contentY", contentY);
            QTRY_VERIFY(tilesOf(list).size() > 1);
            QTRY_VERIFY2((fault = rowsAsShownFault(list)).isEmpty(), qPrintable(fault));
        }

        // At the bottom: the last tiles inside the viewport and the card.
        flickable->setProperty("contentY", end);
        // Row 199 is the last of 200. Its tile is made only when the scroll comes near, so it has
        // to be waited for.
        QTRY_VERIFY(tilesOf(list).contains(199));
        const QRectF viewport = geometryIn(flickable, root());
        const QRectF card = geometryIn(find(u"messagePanel"_s), root());
        for (const int index : {198, 199}) {
            QQuickItem *tile = tilesOf(list).value(index);
            // Rows count from 0 and messages from 1, so row 199 must show "消息 200".
            QCOMPARE(titleOf(tile), u"消息 %1"_s.arg(index + 1));
            QVERIFY(viewport.contains(geometryIn(tile, root())));
            QVERIFY(card.contains(geometryIn(tile, root())));
        }
    }

    void keyboardMovesBeyondTheFirstScreen()
    {
        QVERIFY(showTwoHundred(QSize(1280, 760)));
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QQuickItem *list = find(u"messageList"_s);
        // Taken once: scrolling moves the content inside the flickable, while the flickable itself
        // stays where it is.
        const QRectF viewport = geometryIn(pageFlickable(), root());
        QString fault;
        // A failed check inside a lambda returns only from the lambda. The loops below therefore
        // ask currentTestFailed() themselves, or they would go on after the first failure.
        const auto verifyCurrentShown = [&](int index) {
            QCOMPARE(list->property("currentIndex").toInt(), index);
            auto *current = list->property("currentItem").value<QQuickItem *>();
            QVERIFY(current && current->property("focusRing").toBool());
            // Not retried: the page has to have scrolled to the new row by the time the key press
            // returns.
            QVERIFY2(viewport.contains(geometryIn(current, root())), qPrintable(u"row %1 is out of view"_s.arg(index)));
            QTRY_VERIFY2((fault = rowsAsShownFault(list)).isEmpty(), qPrintable(fault));
        };

        list->forceActiveFocus(Qt::TabFocusReason);
        verifyCurrentShown(0);
        for (int index = 1; index <= 30 && !QTest::currentTestFailed(); ++index) {
            press(Qt::Key_Down);
            verifyCurrentShown(index);
        }
        press(Qt::Key_Return);
        QTRY_VERIFY(shown(u"messageDialogBody"_s));
        // Thirty steps down from row 0 end on row 30, which holds message 31.
        QCOMPARE(find(u"dialogTitle"_s)->property("text").toString(), u"消息 31"_s);
        press(Qt::Key_Escape);
        QTRY_VERIFY(list->hasActiveFocus());
        // Row 30 is still current after the dialog closes, so the first step up must land on 29.
        for (int index = 29; index >= 0 && !QTest::currentTestFailed(); --index) {
            press(Qt::Key_Up);
            verifyCurrentShown(index);
        }
    }

    void arrivalAboveTheShownRowsKeepsThemInPlace()
    {
        QVERIFY(showTwoHundred(QSize(1280, 760)));
        QQuickItem *list = find(u"messageList"_s);
        QQuickItem *flickable = pageFlickable();
        QString fault;
        QTRY_VERIFY2((fault = rowsAsShownFault(list)).isEmpty(), qPrintable(fault));
        const qreal contentY = (flickable->property("contentHeight").toReal() - flickable->height()) / 2;
        flickable->setProperty("contentY", contentY);
        QTRY_VERIFY(tilesOf(list).size() > 1);
        // The bottommost tile made in the middle of the list serves as the marker. Its title,
        // height and place are noted before the arrival, because afterwards the same message sits
        // one row further down.
        const int index = tilesOf(list).lastKey();
        const QString title = titleOf(tilesOf(list).value(index));
        const qreal row = tilesOf(list).value(index)->height() + list->property("spacing").toReal();
        const qreal before = tilesOf(list).value(index)->mapToItem(list->parentItem(), QPointF(0, 0)).y();

        // An event reaches only streams that are open, so the push has to wait until the page has
        // asked for one.
        QTRY_VERIFY(!m_fixture->service.requestsTo(u"/api/v1/messages/stream"_s).isEmpty());
        const QJsonObject arrival = record(201, true);
        // The event is one line for its name, one for its data and an empty line that ends it. The
        // JSON must be compact, as a line break inside it would cut the data line short.
        m_fixture->service.pushToStreams("event: message.created\ndata: " + QJsonDocument(arrival).toJson(QJsonDocument::Compact) + "\n\n");
        // It goes on top, and the last row goes: the list keeps the ten pages asked for.
        QTRY_COMPARE(state()->inbox()->messages()->at(0).id(), u"m201"_s);
        // The new message adds a row at the top and the oldest one drops out, so the count stays
        // at 200 and not 201.
        QCOMPARE(list->property("count").toInt(), 200);
        // The page keeps its scroll; the rows below the new one move down by one, as one block.
        QCOMPARE(flickable->property("contentY").toReal(), contentY);
        // The tile may be there a layout pass before its place is.
        QTRY_VERIFY(tilesOf(list).contains(index + 1));
        QTRY_COMPARE(titleOf(tilesOf(list).value(index + 1)), title);
        // With rows of 100, a tile that was at 10500 as row 105 must now be at 10600 as row 106.
        QTRY_COMPARE(tilesOf(list).value(index + 1)->mapToItem(list->parentItem(), QPointF(0, 0)).y(), before + row);
        QTRY_VERIFY2((fault = rowsAsShownFault(list)).isEmpty(), qPrintable(fault));

        flickable->setProperty("contentY", 0);
        QTRY_VERIFY(tilesOf(list).contains(0));
        QCOMPARE(titleOf(tilesOf(list).value(0)), u"消息 201"_s);
        QTRY_VERIFY2((fault = rowsAsShownFault(list)).isEmpty(), qPrintable(fault));
    }

    void tilesAreAnnouncedAndOpenedByTheirPressAction()
    {
        scriptInbox(page(2, 2));
        QVERIFY(showHomePage(QSize(1280, 760)));
        QQuickItem *list = find(u"messageList"_s);
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QQuickItem *tile = nullptr;
        // The list is known here only as a plain item, so its itemAtIndex is called by name. It
        // gives null for a row without a tile, which the next line catches.
        QVERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, 1)));
        QVERIFY(tile);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(tile);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::ListItem);
        QCOMPARE(node->text(QAccessible::Name), tile->property("accessibleText").toString());
        // The check before compares two texts that could both lack the title; this one makes sure
        // that the title is announced.
        QVERIFY(node->text(QAccessible::Name).contains(u"消息 2"_s));

        QAccessibleActionInterface *actions = node->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Opens the message the way assistive technology does, with neither mouse nor key events.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(shown(u"messageDialogBody"_s));
        QCOMPARE(find(u"dialogTitle"_s)->property("text").toString(), u"消息 2"_s);
    }

    // Only the option not chosen changes the list; a tap on the chosen one
    // sends nothing, not even the search text typed but not yet searched for.
    void theChosenFilterOptionTakesNoTaps()
    {
        scriptInbox(page(2, 2));
        QVERIFY(showHomePage(QSize(1280, 760)));
        QQuickItem *tabs = find(u"message-filter-tabs"_s);
        QTRY_VERIFY(tabs && tabs->isVisible());
        const auto option = [&](const QString &label) {
            for (QQuickItem *item : tabs->findChildren<QQuickItem *>()) {
                // The text alone could also match a label inside an option. Asking for the
                // selected property as well makes sure that the option itself is found.
                if (item->property("text").toString() == label && item->property("selected").isValid()) {
                    return item;
                }
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        const auto messageRequests = [&] { return m_fixture->service.requestsTo(u"/api/v1/messages"_s).size(); };
        // The one request of the first load is the baseline for the counts below.
        QTRY_COMPARE(messageRequests(), 1);
        // Puts text in the query without searching. A tap that wrongly started a search would show
        // up as one more request.
        state()->setProperty("queryText", u"天气"_s);

        click(option(u"全部"_s));
        QTest::qWait(200);
        QCOMPARE(messageRequests(), 1);
        QVERIFY(!state()->inbox()->unreadOnly());

        click(option(u"未读"_s));
        QTRY_COMPARE(messageRequests(), 2);
        QVERIFY(state()->inbox()->unreadOnly());
        // The option chosen a moment ago is now the selected one, so the same tap that worked
        // before must do nothing.
        click(option(u"未读"_s));
        QTest::qWait(200);
        QCOMPARE(messageRequests(), 2);
    }

    void filterSheetAppliesOnlyOnApply()
    {
        scriptInbox(page(2, 2));
        QVERIFY(showHomePage(QSize(420, 760)));
        QQuickItem *more = find(u"message-more-filters"_s);
        QVERIFY(more && more->isVisible());
        const auto chooseLevel = [&](int index) {
            QObject *field = find(u"sheetLevelField"_s);
            // Emits the field's activated signal by name, as a choice from its list would, without
            // having to open that list.
            QVERIFY(QMetaObject::invokeMethod(field, "activated", Q_ARG(int, index)));
        };
        const auto messageRequests = [&] { return m_fixture->service.requestsTo(u"/api/v1/messages"_s).size(); };

        // A level chosen and the sheet dismissed: nothing applied, the next opening starts over.
        click(more);
        QTRY_VERIFY(shown(u"sheetApplyButton"_s));
        // Counted with the sheet already open, so the comparison covers just the choice and the
        // dismissal.
        const qsizetype before = messageRequests();
        chooseLevel(4);
        QCOMPARE(find(u"sheetLevelField"_s)->property("displayText").toString(), u"异常"_s);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"sheetApplyButton"_s));
        QCOMPARE(state()->inbox()->levelFilter(), QString());
        QCOMPARE(messageRequests(), before);
        click(more);
        QTRY_VERIFY(shown(u"sheetApplyButton"_s));
        // The level picked before Escape must not come back: the sheet starts from the filter in
        // force, which is none.
        QCOMPARE(find(u"sheetLevelField"_s)->property("displayText").toString(), u"全部等级"_s);

        // "应用筛选" applies the pending level.
        chooseLevel(2);
        click(find(u"sheetApplyButton"_s));
        QTRY_COMPARE(state()->inbox()->levelFilter(), u"success"_s);
        QTRY_VERIFY(!shown(u"sheetApplyButton"_s));
        // Applying reloads the list once. The choice of the level alone has not added a request of
        // its own.
        QTRY_COMPARE(messageRequests(), before + 1);
        // The narrow bar has no room for the level itself, so the dot is what tells that a filter
        // is on.
        QVERIFY(shown(u"moreFiltersDot"_s));
    }
};

QTEST_MAIN(HomePageViewTest)
#include "tst_homepageview.moc"
