/*
 * Drives a real tray icon over D-Bus from the side of a tray host, and checks what it exports and
 * what it reports back. main starts a private X display and a private bus and points the
 * environment at both before QApplication exists. The test then serves its own watcher and opens a
 * separate connection as the host. init builds a fresh icon for each test and takes the watcher's
 * newest item as the address that call() uses. Icon and host share one thread, so requests go out
 * asynchronously while the event loop runs until the answer arrives.
 */
#include "platform/systemtrayicon.h"
#include "privatebus.h"
#include "privatedisplay.h"
#include "teststatusnotifierwatcher.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
const auto itemInterface = u"org.kde.StatusNotifierItem"_s;

// Reads an exported property's value: a QDBusArgument for structures.
QVariant unwrap(const QDBusMessage &reply)
{
    // Properties.Get wraps its result in a variant, so the value sits one level inside the first
    // argument. A reply without arguments, or whose argument is no variant, gives an invalid
    // QVariant.
    return reply.arguments().isEmpty() ? QVariant() : qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

// The (sa(iiay)ss) of the ToolTip property: its title.
QString toolTipTitle(const QDBusArgument &toolTip)
{
    // Reading a QDBusArgument moves a cursor, so the fields are taken in signature order. The icon
    // name and the pixmaps are read and dropped just to reach the title behind them.
    QString iconName;
    QString title;
    QString description;
    toolTip.beginStructure();
    toolTip >> iconName;
    toolTip.beginArray();
    while (!toolTip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        toolTip.beginStructure();
        toolTip >> width >> height >> data;
        toolTip.endStructure();
    }
    toolTip.endArray();
    toolTip >> title >> description;
    toolTip.endStructure();
    return title;
}

// The a(iiay) of the IconPixmap property: the sizes whose pixel data is complete.
QList<QSize> completePixmaps(const QDBusArgument &pixmaps)
{
    QList<QSize> sizes;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> data;
        pixmaps.endStructure();
        // Pixels are ARGB32, four bytes each: a 16 x 16 image needs 4 * 16 * 16 = 1024 bytes. An
        // entry with an empty side or another length is left out.
        if (width > 0 && height > 0 && data.size() == 4 * width * height) {
            sizes.append(QSize(width, height));
        }
    }
    pixmaps.endArray();
    return sizes;
}

struct MenuEntry {
    int id = 0;
    QString text; // the label, or "-" for a separator
};

// The top level of a dbusmenu layout, (ia{sv}av).
QList<MenuEntry> menuEntries(const QDBusArgument &layout)
{
    QList<MenuEntry> entries;
    int rootId = 0;
    QVariantMap rootProperties;
    layout.beginStructure();
    layout >> rootId >> rootProperties;
    layout.beginArray();
    while (!layout.atEnd()) {
        // The children arrive as an array of variants, so each has to be unwrapped into a
        // QDBusArgument with a cursor of its own before its fields can be read.
        QDBusVariant child;
        layout >> child;
        const QDBusArgument item = child.variant().value<QDBusArgument>();
        MenuEntry entry;
        QVariantMap properties;
        item.beginStructure();
        item >> entry.id >> properties;
        item.beginArray();
        // Nested children are read past and dropped, so a submenu adds nothing to the list.
        while (!item.atEnd()) {
            QDBusVariant grandchild;
            item >> grandchild;
        }
        item.endArray();
        item.endStructure();
        // dbusmenu leaves out properties that have their default value: without "visible" an entry
        // counts as shown, and without "type" as an ordinary item.
        if (properties.value(u"visible"_s, true).toBool()) {
            entry.text = properties.value(u"type"_s).toString() == u"separator"_s ? u"-"_s : properties.value(u"label"_s).toString();
            entries.append(entry);
        }
    }
    layout.endArray();
    layout.endStructure();
    return entries;
}
}

// The real tray icon as a StatusNotifierItem, looked at from the bus the way
// a tray host sees it: registration, tooltip, icon, the exported menu, and
// clicks coming back. Qt's offscreen platform has no tray at all, so this runs
// on an X server of its own (see main below); no window is shown.
class SystemTrayIconTest : public QObject
{
    Q_OBJECT

public:
    explicit SystemTrayIconTest(QString busAddress)
        : m_busAddress(std::move(busAddress))
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The watcher must be serving before the first icon is made, since init waits for that
        // icon to register.
        m_watcher = std::make_unique<TestStatusNotifierWatcher>(m_busAddress);
        QVERIFY(m_watcher->isServing());
        // A named connection apart from the session bus, so that the calls cross the bus as
        // another process's would.
        m_host = QDBusConnection::connectToBus(m_busAddress, u"tray-host"_s);
        QVERIFY(m_host.isConnected());
    }

    void init()
    {
        // Taken before the icon exists, so items still listed from earlier tests do not matter:
        // with 3 there, the wait is for 4.
        const qsizetype registered = m_watcher->items().size();
        m_tray = std::make_unique<SystemTrayIcon>();
        m_tray->setIcon(u":/assets/tray_icon.ico"_s);
        m_tray->setToolTip(u"鸣啾啾"_s);
        m_tray->setMenu({{u"show"_s, u"打开鸣啾啾"_s}, TrayMenuItem::separator(), {u"exit"_s, u"退出"_s}});
        QTRY_COMPARE(m_watcher->items().size(), registered + 1);
        m_item = m_watcher->items().constLast();
    }

    void cleanup() { m_tray.reset(); }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(m_host.name());
        m_watcher.reset();
    }

    void registersWithTooltipAndIcon()
    {
        QVERIFY(m_tray->isAvailable());
        const QDBusMessage toolTip = property(u"ToolTip"_s);
        QCOMPARE(toolTip.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(toolTipTitle(unwrap(toolTip).value<QDBusArgument>()), u"鸣啾啾"_s);
        const QDBusMessage icon = property(u"IconPixmap"_s);
        QCOMPARE(icon.type(), QDBusMessage::ReplyMessage);
        QVERIFY2(!completePixmaps(unwrap(icon).value<QDBusArgument>()).isEmpty(), "the shipped icon did not load");
    }

    void exportsTheMenuInOrder()
    {
        QStringList texts;
        for (const MenuEntry &entry : menu()) {
            texts.append(entry.text);
        }
        QCOMPARE(texts, QStringList({u"打开鸣啾啾"_s, u"-"_s, u"退出"_s}));
    }

    void clickedMenuItemReportsItsKey_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addRow("打开鸣啾啾") << u"打开鸣啾啾"_s << u"show"_s;
        QTest::addRow("退出") << u"退出"_s << u"exit"_s;
    }

    void clickedMenuItemReportsItsKey()
    {
        QFETCH(QString, label);
        QFETCH(QString, key);
        const QList<MenuEntry> entries = menu();
        // The exporting side hands out the ids, so the entry is found by its label and its id is
        // sent back.
        const auto entry = std::ranges::find(entries, label, &MenuEntry::text);
        QVERIFY(entry != entries.end());
        QSignalSpy chosen(m_tray.get(), &TrayIcon::menuItemChosen);
        // Event takes an id, a name, a variant and an unsigned timestamp. QDBusVariant and 0U keep
        // the last two in those types; a plain int would change the call's signature.
        const QDBusMessage reply = call(menuPath(), u"com.canonical.dbusmenu"_s, u"Event"_s,
                                        {entry->id, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), 0U});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen.constFirst().constFirst().toString(), key);
    }

    void pressesOnTheIcon_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<Qt::MouseButton>>("presses");
        QTest::addRow("Activate: left") << u"Activate"_s << QList<Qt::MouseButton>{Qt::LeftButton};
        QTest::addRow("ContextMenu: right") << u"ContextMenu"_s << QList<Qt::MouseButton>{Qt::RightButton};
        // A call the icon must answer with a normal reply, yet without reporting a press.
        QTest::addRow("SecondaryActivate: none") << u"SecondaryActivate"_s << QList<Qt::MouseButton>();
    }

    void pressesOnTheIcon()
    {
        QFETCH(QString, method);
        QFETCH(QList<Qt::MouseButton>, presses);
        QList<Qt::MouseButton> seen;
        connect(m_tray.get(), &TrayIcon::pressed, this, [&seen](Qt::MouseButton button) { seen.append(button); });
        // The two numbers are the screen coordinates x and y that these methods take.
        const QDBusMessage reply = call(m_item.path, itemInterface, method, {10, 20});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // Qt reports the press while it handles the call, before the reply.
        QCOMPARE(seen, presses);
    }

    // Where the host asks for the menu by ContextMenu instead of showing the
    // exported one, the shell pops it up.
    void popUpMenuShowsTheMenuAtThePointer()
    {
        m_tray->popUpMenu();
        // The wait runs the event loop, so the popup may also appear after popUpMenu has returned.
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList texts;
        for (const QAction *action : menu->actions()) {
            texts.append(action->isSeparator() ? u"-"_s : action->text());
        }
        QCOMPARE(texts, QStringList({u"打开鸣啾啾"_s, u"-"_s, u"退出"_s}));
        // A popup left open would still be the active one when a later test runs.
        menu->close();
    }

    void removeTakesTheItemOffTheBus()
    {
        // Asked while the icon is still there, so that the error below stems from the removal and
        // not from a wrong address.
        QCOMPARE(property(u"ToolTip"_s).type(), QDBusMessage::ReplyMessage);
        m_tray->remove();
        QCOMPARE(property(u"ToolTip"_s).type(), QDBusMessage::ErrorMessage);
    }

private:
    // Asynchronous: the item answers from this very thread.
    QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_item.service, path, interface, method);
        message.setArguments(arguments);
        // A blocking call would stop the event loop that has to produce the answer, and would end
        // in its timeout.
        const QDBusPendingCall pending = m_host.asyncCall(message, 5000);
        QDBusPendingCallWatcher watcher(pending);
        QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
        // A reply already there needs no wait. The 6000 ms outlast the call's own 5000, so a call
        // that times out is seen as an error reply.
        if (!watcher.isFinished()) {
            finished.wait(6000);
        }
        return pending.reply();
    }

    QDBusMessage property(const QString &name)
    {
        return call(m_item.path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s, {itemInterface, name});
    }

    QString menuPath()
    {
        // The item itself says under which path its menu lives, so the path is asked for and not
        // assumed.
        return unwrap(property(u"Menu"_s)).value<QDBusObjectPath>().path();
    }

    QList<MenuEntry> menu()
    {
        // Parent 0 is the root, depth -1 means all levels and the empty list all properties. The
        // reply holds a revision number and then the layout, hence two arguments of which the
        // second is read. A failure gives an empty list, which the callers' comparisons reject.
        const QDBusMessage layout = call(menuPath(), u"com.canonical.dbusmenu"_s, u"GetLayout"_s, {0, -1, QStringList()});
        if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() != 2) {
            qWarning() << "GetLayout failed:" << layout.errorMessage();
            return {};
        }
        return menuEntries(layout.arguments().at(1).value<QDBusArgument>());
    }

    QString m_busAddress;
    std::unique_ptr<TestStatusNotifierWatcher> m_watcher;
    // QDBusConnection has no default constructor, so it starts from a name and is replaced in
    // initTestCase.
    QDBusConnection m_host{QString()};
    std::unique_ptr<SystemTrayIcon> m_tray;
    // Service and path of the current test's icon, set anew by init.
    TestStatusNotifierWatcher::Item m_item;
};

int main(int argc, char *argv[])
{
    // Both before the application object: Qt picks its platform and its session
    // bus from the environment once.
    PrivateDisplay display;
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(display.error()));
        return 1;
    }
    PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(bus.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display.name().toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    // Created after display and bus and so destroyed before them: both are still there while the
    // application shuts down.
    QApplication app(argc, argv);
    SystemTrayIconTest test(bus.address());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemtrayicon.moc"
