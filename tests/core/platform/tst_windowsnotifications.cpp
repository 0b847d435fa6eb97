/*
 * Exercises desktop notifications from the toast's XML and the registry identity to COM activation
 * and the choice between toasts and tray balloons. Some tests run against the system itself and
 * skip where it does not fit them. Those built on ToastBench put fake toasts and a fake tray under
 * the same class and steer them through a shared world. Toast events reach the receiver as posted
 * events, so the tests deliver these before they look at results. In the tests that show
 * something, registerApplication is awaited first, because it settles the way of delivery.
 */
#include "awaittask.h"
#include "fakeplatform.h"
#include "faketoastruntime.h"
#include "platform/systemplatformservices.h"
#include "platform/systemtrayicon.h"
#include "platform/windows/windowsnotifications.h"
#include "platform/windows/windowstoastactivator.h"
#include "platform/windows/windowstoastevents.h"
#include "platform/windows/windowstoastxml.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>
#include <objidl.h>
#include <shobjidl.h>
#include <thread>
#include <windows.h>

using namespace Qt::StringLiterals;
using Microsoft::WRL::ComPtr;

namespace
{
// What a toast's XML holds, as an XML parser reads it back.
struct ToastContent {
    QStringList elements; // every element, as its path from the root
    QString launch;
    QString bindingTemplate;
    // In document order: the title, then the body.
    QStringList texts;
    QString error;
};

ToastContent parseToast(const QString &xml)
{
    ToastContent content;
    QXmlStreamReader reader(xml);
    QStringList path;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
        }
        // End elements have already shortened the path above; they and the other tokens add
        // nothing more.
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        path.append(reader.name().toString());
        content.elements.append(path.join(u'/'));
        if (reader.name() == u"toast") {
            content.launch = reader.attributes().value(u"launch"_s).toString();
        } else if (reader.name() == u"binding") {
            content.bindingTemplate = reader.attributes().value(u"template"_s).toString();
        } else if (reader.name() == u"text") {
            // readElementText also consumes the end tag, so no EndElement token follows and the
            // path is shortened by hand. Otherwise the second text would be listed as
            // toast/visual/binding/text/text. A child element inside a text is a parse error,
            // which exposes unescaped markup.
            content.texts.append(reader.readElementText());
            path.removeLast();
        }
    }
    // After an error atEnd is true and the loop ends, so the content may hold just the part read
    // before it.
    if (reader.hasError()) {
        content.error = reader.errorString();
    }
    return content;
}

DesktopNotification notification(const QString &payload)
{
    // The number 7 becomes the toast's tag, so tests that want several toasts side by side set
    // numbers of their own.
    return {.number = 7, .title = u"标题 "_s + payload, .body = u"正文 "_s + payload, .payload = payload};
}

// Collects the lines the notifications log while it lives, their informational
// ones switched on.
class NotificationLog
{
public:
    NotificationLog()
    {
        // This replaces the filter rules in force, and the destructor sets empty ones instead of
        // restoring them. Together with the static pointers below, this allows one log at a time.
        QLoggingCategory::setFilterRules(u"tovana.notifications.info=true"_s);
        s_lines = &m_lines;
        // Installed after s_lines is set, and removed in the destructor before s_lines is cleared,
        // so the handler does not meet a list that is gone.
        s_previous = qInstallMessageHandler(&NotificationLog::handle);
    }
    ~NotificationLog()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    NotificationLog(const NotificationLog &) = delete;
    NotificationLog &operator=(const NotificationLog &) = delete;

    // A reference into this object: copy the lines if they are needed after the log has ended.
    [[nodiscard]] const QStringList &lines() const { return m_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_lines && context.category && qstrcmp(context.category, "tovana.notifications") == 0) {
            s_lines->append(message);
        }
        // Messages of other categories and the collected ones alike go on to the former handler,
        // so the test output stays complete.
        s_previous(type, context, message);
    }

    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_lines;
};
}

// The Windows notifications as far as Wine carries them: Wine has no toasts,
// so registration goes through the toast machinery until Windows refuses it
// and then settles on the tray's balloons. Clicks on toasts are driven here
// through their handler, as Windows would call it.
class WindowsNotificationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toastXmlCarriesTheTextsAsWritten_data();
    void toastXmlCarriesTheTextsAsWritten();
    void toastXmlStaysWithinWhatWindowsTakes_data();
    void toastXmlStaysWithinWhatWindowsTakes();
    void registrationWritesTheIdentity();
    void theProcessTakesTheIdentityBeforeAnyWindow();
    void activatorServesTheClass();
    void activatorClicksAreReportedOnce();
    void registrationFallsBackToTheTray_data();
    void registrationFallsBackToTheTray();
    void balloonShowsTheTextsAndItsClickNamesItsPayload();
    void realTrayBalloonClickActivates();
    void toastEventFromAnotherThread_data();
    void toastEventFromAnotherThread();
    void toastHandlerIsAgileAndLetsGo();
    void toastIsHeldUntilItEnds_data();
    void toastIsHeldUntilItEnds();
    void heldToastsAreBoundedAndOnePerMessage();
    void withdrawnToastLeavesTheNotificationCentre();
    void withdrawingLeavesABalloonAlone();
    void toastsTurnedOffChooseBalloons_data();
    void toastsTurnedOffChooseBalloons();
    void failingShowFallsBackToABalloon();
    void failingToastWithoutTrayIsReported();
    void longMessageIsShownTrimmed();
    void goingAwayLetsEveryToastGo();

private:
    // Skips the test where this system shows toasts: the tray is then not used.
    void skipWhereToastsWork(const WindowsNotifications &notifications);
};

void WindowsNotificationsTest::skipWhereToastsWork(const WindowsNotifications &notifications)
{
    // registerApplication settles the delivery, so callers register before they ask here.
    if (notifications.delivery() == WindowsNotifications::Delivery::Toasts) {
        QSKIP("this system shows toasts, so the tray stays unused");
    }
}

void WindowsNotificationsTest::toastXmlCarriesTheTextsAsWritten_data()
{
    QTest::addColumn<DesktopNotification>("notification");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");

    QTest::addRow("plain") << DesktopNotification{.number = 1, .title = u"鸣啾啾 · 新消息"_s, .body = u"你好"_s, .payload = u"m-1"_s} << u"鸣啾啾 · 新消息"_s
                           << u"你好"_s;
    // The text brings its own entities and closing tags: written without escaping, it would end
    // the elements early and the parser would report an error or other paths.
    const QString markup = u"<b>&amp; \"quoted\" 'single' </text></binding>"_s;
    QTest::addRow("markup everywhere") << DesktopNotification{.number = 2, .title = markup, .body = markup, .payload = u"<&>\"'"_s} << markup << markup;
    // An XML parser turns a plain CR LF into one LF, and a plain line break in an attribute into a
    // space. The body's CR and the payload's line break therefore survive only as character
    // references.
    QTest::addRow("line breaks and tabs kept") << DesktopNotification{.number = 3, .title = u"a\tb"_s, .body = u"one\ntwo\r\nthree"_s, .payload = u"p\n1"_s}
                                               << u"a\tb"_s << u"one\ntwo\r\nthree"_s;
    // XML cannot carry these at all, escaped or not.
    QTest::addRow("control characters left out") << DesktopNotification{.number = 4,
                                                                        .title = u"a\u0001b\u001Fc"_s,
                                                                        .body = u"x"_s + QChar(0xD800) + u"y\uFFFEz"_s,
                                                                        .payload = u"p"_s}
                                                 << u"abc"_s << u"xyz"_s;
    // These are surrogate pairs, two QChars for one character, and must stay whole although a
    // single surrogate is dropped.
    QTest::addRow("characters beyond the basic plane")
        << DesktopNotification{.number = 5, .title = u"🐦"_s, .body = u"𠀀"_s, .payload = u"p"_s} << u"🐦"_s << u"𠀀"_s;
    // An empty body still gets its text element, which keeps the expected structure the same for
    // all rows.
    QTest::addRow("empty body") << DesktopNotification{.number = 6, .title = u"t"_s, .body = QString(), .payload = u"p"_s} << u"t"_s << QString();
}

void WindowsNotificationsTest::toastXmlCarriesTheTextsAsWritten()
{
    QFETCH(DesktopNotification, notification);
    QFETCH(QString, title);
    QFETCH(QString, body);

    const ToastContent content = parseToast(toastXml(notification));
    QCOMPARE(content.error, QString());
    const QString binding = u"toast/visual/binding"_s;
    // The complete list of paths is compared, so a text that broke out of its element would show
    // as an additional or a different path.
    QCOMPARE(content.elements, (QStringList{u"toast"_s, u"toast/visual"_s, binding, binding + u"/text"_s, binding + u"/text"_s}));
    QCOMPARE(content.bindingTemplate, u"ToastGeneric"_s);
    QCOMPARE(content.texts, (QStringList{title, body}));
    QCOMPARE(content.launch, notification.payload);
}

void WindowsNotificationsTest::toastXmlStaysWithinWhatWindowsTakes_data()
{
    QTest::addColumn<DesktopNotification>("notification");
    QTest::addColumn<bool>("titleWhole");

    const QString title = u"监控中心 · 日志"_s;
    // ASCII takes one byte a character in UTF-8 and two in UTF-16, a CJK character three and two.
    // So this row reaches the UTF-16 bound first and the next one the UTF-8 bound.
    QTest::addRow("a 64 KiB body in ASCII") << DesktopNotification{.number = 1, .title = title, .body = QString(65536, u'a'), .payload = u"1"_s} << true;
    QTest::addRow("a 64 KiB body in CJK") << DesktopNotification{.number = 2, .title = title, .body = QString(65536, u'长'), .payload = u"2"_s} << true;
    // Escaped as &amp; each character grows to five, so 20000 become 100000. Trimming has to count
    // the escaped length and must not cut inside an entity.
    QTest::addRow("a body all markup") << DesktopNotification{.number = 3, .title = title, .body = QString(20000, u'&'), .payload = u"3"_s} << true;
    QString pairs;
    // Each pair takes 4 bytes in either encoding, 12000 in all. A cut between its halves would
    // leave a lone surrogate, and the shown text would no longer be a beginning of the body.
    for (int i = 0; i < 3000; ++i) {
        pairs += u"🐦"_s;
    }
    QTest::addRow("a body of surrogate pairs") << DesktopNotification{.number = 4, .title = title, .body = pairs, .payload = u"4"_s} << true;
    QTest::addRow("a title too long as well")
        << DesktopNotification{.number = 5, .title = QString(8000, u'题'), .body = QString(8000, u'文'), .payload = u"5"_s} << false;
}

void WindowsNotificationsTest::toastXmlStaysWithinWhatWindowsTakes()
{
    QFETCH(DesktopNotification, notification);
    QFETCH(bool, titleWhole);

    const QString xml = toastXml(notification);
    // The limit holds for the UTF-8 and the UTF-16 size alike. The check after these two allows
    // less than 16 bytes of slack in one of them, as a text cannot be cut to the exact byte: one
    // escaped & alone takes ten bytes in UTF-16.
    QVERIFY2(xml.toUtf8().size() <= toastContentLimit, qPrintable(QString::number(xml.toUtf8().size())));
    QVERIFY2(xml.size() * 2 <= toastContentLimit, qPrintable(QString::number(xml.size() * 2)));
    // Not much less either: only what must go goes.
    QVERIFY2(xml.toUtf8().size() > toastContentLimit - 16 || xml.size() * 2 > toastContentLimit - 16, qPrintable(QString::number(xml.size())));
    const ToastContent content = parseToast(xml);
    QCOMPARE(content.error, QString());
    QCOMPARE(content.texts.size(), 2);
    const QString shownTitle = content.texts.at(0);
    const QString shownBody = content.texts.at(1);
    QVERIFY(shownBody.endsWith(u"…"_s));
    // Without its ellipsis, the shown body has to be an unaltered beginning of the full one.
    QVERIFY(notification.body.startsWith(shownBody.chopped(1)));
    if (titleWhole) {
        QCOMPARE(shownTitle, notification.title);
    } else {
        // The body gives way first: the title is cut only once nothing but the ellipsis is left of
        // the body.
        QCOMPARE(shownBody, u"…"_s);
        QVERIFY(shownTitle.endsWith(u"…"_s));
        QVERIFY(notification.title.startsWith(shownTitle.chopped(1)));
    }
}

// What main() does first: the process is named for the taskbar with the
// notifications' identity, without a registration or a window.
void WindowsNotificationsTest::theProcessTakesTheIdentityBeforeAnyWindow()
{
    QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
    nameProcess();
    PWSTR named = nullptr;
    const HRESULT asked = GetCurrentProcessExplicitAppUserModelID(&named);
    if (asked == E_NOTIMPL) {
        QSKIP("this system does not tell a process its identity (Wine)");
    }
    QVERIFY2(SUCCEEDED(asked), qPrintable(QString::number(quint32(asked), 16)));
    // The string belongs to the caller, so it is copied here and then released with CoTaskMemFree.
    const QString identity = QString::fromWCharArray(named);
    CoTaskMemFree(named);
    QCOMPARE(identity, WindowsNotifications::applicationUserModelId.toString());
}

void WindowsNotificationsTest::registrationWritesTheIdentity()
{
    const QString key = u"HKEY_CURRENT_USER\\Software\\Classes\\AppUserModelId\\"_s + WindowsNotifications::applicationUserModelId.toString();
    // Both keys are emptied first, so that values left by an earlier run cannot pass for ones
    // written now.
    QSettings(key, QSettings::NativeFormat).clear();
    const QString classKey = u"HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\"_s + WindowsNotifications::activatorClassId.toString();
    QSettings(classKey, QSettings::NativeFormat).remove(QString());

    FakeTrayIcon tray;
    WindowsNotifications notifications(&tray);
    QVERIFY(awaitTask(notifications.registerApplication()));

    const QSettings identity(key, QSettings::NativeFormat);
    QCOMPARE(identity.value(u"DisplayName"_s).toString(), u"鸣啾啾"_s);
    const QString activator = identity.value(u"CustomActivator"_s).toString();
    // The registry names classes with braces, so an id without them would not lead to the key
    // under CLSID.
    QVERIFY2(activator.startsWith(u'{') && activator.endsWith(u'}'), qPrintable(activator));
    QCOMPARE(activator, WindowsNotifications::activatorClassId.toString());
    // What Windows starts for a click once the client has exited.
    const QSettings server(classKey + u"\\LocalServer32"_s, QSettings::NativeFormat);
    // The path is quoted because it may contain spaces. "Default" is the name QSettings gives to a
    // key's unnamed value.
    QCOMPARE(server.value(u"Default"_s).toString(), u"\"%1\" -ToastActivated"_s.arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
}

// The class Windows calls for a click in the notification centre, served by
// the client itself: its object found by the class id among the local
// servers, and a click reported with the toast's payload.
void WindowsNotificationsTest::activatorServesTheClass()
{
    QObject receiver;
    QStringList payloads;
    const auto relay = std::make_shared<ToastEventRelay>(&receiver, [&](const ToastEvent &event) { payloads.append(event.payload); });
    const QUuid classId = QUuid::fromString(WindowsNotifications::activatorClassId);
    ToastActivator activator(classId, relay);
    // Serving has to be confirmed first: the lookup below finds the class through what the
    // activator has registered.
    QVERIFY(activator.isServing());

    ComPtr<IClassFactory> factory;
    QCOMPARE(CoGetClassObject(classId, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void **>(factory.GetAddressOf())), S_OK);
    ComPtr<WindowsToastApi::INotificationActivationCallback> callback;
    QCOMPARE(factory->CreateInstance(nullptr, __uuidof(WindowsToastApi::INotificationActivationCallback), reinterpret_cast<void **>(callback.GetAddressOf())),
             S_OK);
    // The arguments are the application's id, the toast's launch string, the user's inputs and
    // their count. The launch string is what arrives as the payload.
    QCOMPARE(callback->Activate(L"Tovana.TovanaClient.Desktop.1", L"m-9", nullptr, 0), S_OK);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(payloads, QStringList{u"m-9"_s});
}

void WindowsNotificationsTest::registrationFallsBackToTheTray_data()
{
    // The columns from here on: which tray there is, whether it can show balloons, what
    // registerApplication returns, and the delivery and log line that follow. Balloons alone are
    // enough for a successful registration.
    QTest::addColumn<bool>("withTray");
    QTest::addColumn<bool>("trayShowsMessages");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<WindowsNotifications::Delivery>("delivery");
    QTest::addColumn<QString>("reported");

    QTest::addRow("tray shows balloons") << true << true << true << WindowsNotifications::Delivery::TrayMessages << u"showing notifications as tray balloons"_s;
    QTest::addRow("tray without balloons") << true << false << false << WindowsNotifications::Delivery::None
                                           << u"neither toasts nor tray balloons: no desktop notifications"_s;
    QTest::addRow("no tray") << false << false << false << WindowsNotifications::Delivery::None
                             << u"neither toasts nor tray balloons: no desktop notifications"_s;
}

void WindowsNotificationsTest::registrationFallsBackToTheTray()
{
    QFETCH(bool, withTray);
    QFETCH(bool, trayShowsMessages);
    QFETCH(bool, registered);
    QFETCH(WindowsNotifications::Delivery, delivery);
    QFETCH(QString, reported);

    FakeTrayIcon tray;
    tray.messagesAvailable = trayShowsMessages;
    WindowsNotifications notifications(withTray ? &tray : nullptr);
    QStringList log;
    bool result = false;
    {
        // The block ends the recording before the checks. lines() refers into it, so the list is
        // copied out within the block.
        const NotificationLog recording;
        result = awaitTask(notifications.registerApplication());
        log = recording.lines();
    }
    skipWhereToastsWork(notifications);

    QCOMPARE(result, registered);
    QCOMPARE(notifications.delivery(), delivery);
    // The toasts were tried first and Windows' refusal is on record.
    QCOMPARE(log.size(), 2);
    // What follows the prefix is the system's own reason, which may differ, so just the beginning
    // is compared.
    QVERIFY2(log.at(0).startsWith(u"no toasts: "_s), qPrintable(log.at(0)));
    QCOMPARE(log.at(1), reported);
    // Without a way to the screen, showing is quietly nothing.
    awaitTask(notifications.show(notification(u"m-1"_s)));
    // In the row without a tray the fake one is not connected at all and has to stay empty.
    QCOMPARE(tray.messages.size(), registered ? 1 : 0);
}

void WindowsNotificationsTest::balloonShowsTheTextsAndItsClickNamesItsPayload()
{
    FakeTrayIcon tray;
    WindowsNotifications notifications(&tray);
    QVERIFY(awaitTask(notifications.registerApplication()));
    skipWhereToastsWork(notifications);
    QSignalSpy activated(&notifications, &DesktopNotifications::activated);

    // With no balloon shown yet, a click has no message to name and must not be passed on.
    tray.clickMessage();
    QCOMPARE(activated.size(), 0);

    const DesktopNotification first = notification(u"m-1"_s);
    const DesktopNotification second{.number = 8, .title = u"<b>&\"'"_s, .body = u"第二\n行"_s, .payload = u"m-2"_s};
    awaitTask(notifications.show(first));
    awaitTask(notifications.show(second));
    // The balloon takes the texts as they are, not as markup.
    QCOMPARE(tray.messages, (QList<FakeTrayIcon::Message>{{first.title, first.body}, {second.title, second.body}}));

    // A click on the tray does not say which balloon it meant, so it counts for the one shown
    // last: m-2, not m-1.
    tray.clickMessage();
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), second.payload);
}

void WindowsNotificationsTest::toastEventFromAnotherThread_data()
{
    QTest::addColumn<bool>("detached");
    QTest::addColumn<QStringList>("heard");

    QTest::addRow("receiver there") << false << QStringList{u"m-1"_s};
    QTest::addRow("receiver detached") << true << QStringList();
}

void WindowsNotificationsTest::toastEventFromAnotherThread()
{
    QFETCH(bool, detached);
    QFETCH(QStringList, heard);

    QObject receiver;
    QStringList payloads;
    QThread *heardOn = nullptr;
    const auto relay = std::make_shared<ToastEventRelay>(&receiver, [&](const ToastEvent &event) {
        payloads.append(event.payload);
        heardOn = QThread::currentThread();
    });
    const ComPtr<WindowsToastApi::IToastActivatedHandler> handler = makeToastActivatedHandler(relay, 1, u"m-1"_s);
    if (detached) {
        // Windows may still hold the handler after the receiver has gone. Once detached, it goes
        // on answering S_OK, but nothing is heard.
        relay->detach();
    }

    // Starts as a failure, so that the S_OK below has to come from Invoke.
    HRESULT result = E_FAIL;
    // Stands for a thread of Windows' own. join makes the result readable here and ensures that
    // the call is over before the checks.
    std::thread windowsThread([&] { result = handler->Invoke(nullptr, nullptr); });
    windowsThread.join();
    QCOMPARE(result, S_OK);
    // Nothing may run on the calling thread. The event waits in the queue until the receiver's
    // thread delivers it, which heardOn confirms below.
    QVERIFY(payloads.isEmpty());

    QCoreApplication::sendPostedEvents();
    QCOMPARE(payloads, heard);
    if (!heard.isEmpty()) {
        QCOMPARE(heardOn, QThread::currentThread());
    }
}

void WindowsNotificationsTest::toastHandlerIsAgileAndLetsGo()
{
    QObject receiver;
    const auto relay = std::make_shared<ToastEventRelay>(&receiver, [](const ToastEvent &) {});
    ComPtr<WindowsToastApi::IToastActivatedHandler> handler = makeToastActivatedHandler(relay, 1, u"m-1"_s);

    // Being agile and bringing the free-threaded marshaler, the handler can be called directly
    // from whatever apartment Windows uses, without a proxy.
    ComPtr<IAgileObject> agile;
    QCOMPARE(handler.As(&agile), S_OK);
    ComPtr<IMarshal> marshal;
    QCOMPARE(handler.As(&marshal), S_OK);
    CLSID unmarshaler = {};
    QCOMPARE(
        marshal->GetUnmarshalClass(__uuidof(WindowsToastApi::IToastActivatedHandler), handler.Get(), MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL, &unmarshaler),
        S_OK);
    QCOMPARE(QUuid(unmarshaler), QUuid(u"{0000033a-0000-0000-c000-000000000046}"_s)); // the free-threaded marshaler
    ComPtr<IInspectable> inspectable;
    // A Windows Runtime delegate has IUnknown as its base, so it must not claim to be an
    // IInspectable.
    QCOMPARE(handler.As(&inspectable), E_NOINTERFACE);

    // One reference is held here and one by the handler. agile, marshal and handler all keep that
    // one object alive, so the count falls to 1 after the last of them is reset.
    QCOMPARE(relay.use_count(), 2);
    agile.Reset();
    marshal.Reset();
    handler.Reset();
    QCOMPARE(relay.use_count(), 1);
}

namespace
{
// The notifications over fake toasts (Windows' own are not there under Wine),
// with a tray for the balloons that stand in.
struct ToastBench {
    // Members are built in the order they are declared and destroyed in reverse. world and tray
    // must therefore stay above notifications, which uses both from its construction to its end.
    explicit ToastBench(bool withTray = true)
        : notifications(withTray ? &tray : nullptr, [world = world] { return std::make_unique<FakeToasts::Runtime>(world); })
    {
    }

    // The index counts the toasts in the order they were shown, not by their number.
    [[nodiscard]] FakeToasts::Toast *shown(size_t index) const { return world->shown.at(index); }

    const std::shared_ptr<FakeToasts::World> world = std::make_shared<FakeToasts::World>();
    FakeTrayIcon tray;
    WindowsNotifications notifications;
};

QString longBody()
{
    // Three bytes a character in UTF-8 make 196608 bytes, far more than a toast may hold.
    return QString(65536, u'长');
}
}

void WindowsNotificationsTest::toastIsHeldUntilItEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("activated");
    QTest::addColumn<QList<FakeTrayIcon::Message>>("balloons");

    // Built with the same payload as the test's own notification, so its texts are the ones a
    // balloon would carry.
    const DesktopNotification shown = notification(u"m-1"_s);
    QTest::addRow("clicked") << u"activate"_s << QStringList{u"m-1"_s} << QList<FakeTrayIcon::Message>();
    QTest::addRow("dismissed") << u"dismiss"_s << QStringList() << QList<FakeTrayIcon::Message>();
    // Windows could not show it after all: the balloon says it instead.
    QTest::addRow("failed") << u"fail"_s << QStringList() << QList<FakeTrayIcon::Message>{{shown.title, shown.body}};
}

void WindowsNotificationsTest::toastIsHeldUntilItEnds()
{
    QFETCH(QString, end);
    QFETCH(QStringList, activated);
    QFETCH(QList<FakeTrayIcon::Message>, balloons);

    ToastBench bench;
    QVERIFY(awaitTask(bench.notifications.registerApplication()));
    QCOMPARE(bench.notifications.delivery(), WindowsNotifications::Delivery::Toasts);
    QSignalSpy clicks(&bench.notifications, &DesktopNotifications::activated);

    awaitTask(bench.notifications.show(notification(u"m-1"_s)));
    QCOMPARE(bench.world->shown.size(), 1u);
    FakeToasts::Toast *toast = bench.shown(0);
    // The tag is the notification's number written out in decimal.
    QCOMPARE(toast->tag, u"7"_s);
    // Held with a handler on each of its three events while it is on screen.
    QCOMPARE(bench.notifications.heldToastCount(), 1);
    QCOMPARE(toast->handlerCount(), 3u);

    // Started after the registration and the first show, so that it holds just what the toast's
    // end causes.
    NotificationLog log;
    if (end == u"activate") {
        toast->activate();
    } else if (end == u"dismiss") {
        toast->dismiss();
    } else {
        // This code has to come back, as lower-case hex, in the log line checked below.
        toast->fail(HRESULT(0x803E0115));
    }
    QCoreApplication::sendPostedEvents();

    // Whichever way the toast ends, it leaves the hold and loses its handlers.
    QCOMPARE(bench.notifications.heldToastCount(), 0);
    QCOMPARE(toast->handlerCount(), 0u);
    QStringList heard;
    for (const QList<QVariant> &click : clicks) {
        heard.append(click.at(0).toString());
    }
    QCOMPARE(heard, activated);
    QCOMPARE(bench.tray.messages, balloons);
    if (!balloons.isEmpty()) {
        QCOMPARE(log.lines(), QStringList{u"toasts failing, tray balloons stand in: Failed: 0x803e0115"_s});
        // The balloon's click names the message, as the toast's would have.
        bench.tray.clickMessage();
        // The failed toast itself counted as no click, so the balloon's is the first.
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).at(0).toString(), u"m-1"_s);
    }
}

void WindowsNotificationsTest::heldToastsAreBoundedAndOnePerMessage()
{
    ToastBench bench;
    QVERIFY(awaitTask(bench.notifications.registerApplication()));

    // Five more than may be held, so the first five shown have to be let go.
    const int shownCount = WindowsNotifications::heldToastLimit + 5;
    for (int i = 0; i < shownCount; ++i) {
        DesktopNotification next = notification(u"m-%1"_s.arg(i));
        // A number of its own gives each toast its own tag; with a shared one they would replace
        // each other and the limit would not be reached.
        next.number = quint32(100 + i);
        awaitTask(bench.notifications.show(next));
    }
    QCOMPARE(bench.notifications.heldToastCount(), WindowsNotifications::heldToastLimit);
    for (int i = 0; i < shownCount; ++i) {
        // The oldest let go, their handlers with them.
        QCOMPARE(bench.shown(size_t(i))->handlerCount(), i < 5 ? 0u : 3u);
    }

    // A second notification of a message replaces its toast on screen (same tag) and in the hold.
    DesktopNotification again = notification(u"m-24"_s);
    // 124 is the number of the loop's last toast, 100 + 24. This fits a heldToastLimit of 20,
    // which makes shownCount 25; if the limit changes, this number and the payload must change
    // with it.
    again.number = 124;
    again.title = u"更新后的标题"_s;
    awaitTask(bench.notifications.show(again));
    FakeToasts::Toast *replaced = bench.shown(size_t(shownCount - 1));
    FakeToasts::Toast *replacement = bench.world->shown.back();
    QCOMPARE(replacement->tag, replaced->tag);
    QCOMPARE(replaced->handlerCount(), 0u);
    QCOMPARE(replacement->handlerCount(), 3u);
    // The replacement takes over the place of its predecessor, so no other toast is pushed out.
    QCOMPARE(bench.notifications.heldToastCount(), WindowsNotifications::heldToastLimit);

    // The replaced toast's late failure brings no balloon: its successor is on screen.
    replaced->fail(E_FAIL);
    QCoreApplication::sendPostedEvents();
    QVERIFY(bench.tray.messages.isEmpty());
}

void WindowsNotificationsTest::withdrawnToastLeavesTheNotificationCentre()
{
    ToastBench bench;
    QVERIFY(awaitTask(bench.notifications.registerApplication()));
    DesktopNotification other = notification(u"m-2"_s);
    // A number other than the helper's 7, or this toast would replace the first.
    other.number = 8;
    awaitTask(bench.notifications.show(notification(u"m-1"_s)));
    awaitTask(bench.notifications.show(other));
    QCOMPARE(bench.shown(0)->group, u"tovana"_s);

    awaitTask(bench.notifications.withdraw(7, u"m-1"_s));
    // Tag, group and application id together name a toast in the notification centre. The tag is
    // just the message's number, so a toast can be withdrawn without holding an object for it.
    const FakeToasts::Removal removal{u"7"_s, u"tovana"_s, u"Tovana.TovanaClient.Desktop.1"_s};
    QCOMPARE(bench.world->removed, std::vector<FakeToasts::Removal>{removal});
    // Let go with it; the other one stays held.
    QCOMPARE(bench.shown(0)->handlerCount(), 0u);
    QCOMPARE(bench.shown(1)->handlerCount(), 3u);
    QCOMPARE(bench.notifications.heldToastCount(), 1);

    // One of an earlier run, which this one never held, is asked for all the same.
    awaitTask(bench.notifications.withdraw(9, u"m-3"_s));
    // This counts the requests, not the toasts found: number 9 was not shown here.
    QCOMPARE(bench.world->removed.size(), 2u);
    QCOMPARE(bench.world->removed.back().tag, u"9"_s);

    // A refusal is logged and changes nothing else.
    bench.world->historyAnswer = E_ACCESSDENIED;
    NotificationLog log;
    awaitTask(bench.notifications.withdraw(8, u"m-2"_s));
    QCOMPARE(log.lines(), QStringList{u"could not withdraw a toast: RemoveGroupedTagWithId: 0x80070005"_s});
    QCOMPARE(bench.notifications.delivery(), WindowsNotifications::Delivery::Toasts);
    QVERIFY(bench.tray.messages.isEmpty());
}

void WindowsNotificationsTest::withdrawingLeavesABalloonAlone()
{
    ToastBench bench;
    bench.world->setting = 2; // turned off for the user
    // Registration succeeds although toasts are off, because the tray can stand in.
    QVERIFY(awaitTask(bench.notifications.registerApplication()));
    awaitTask(bench.notifications.show(notification(u"m-1"_s)));
    QCOMPARE(bench.tray.messages.size(), 1);
    QSignalSpy clicks(&bench.notifications, &DesktopNotifications::activated);

    awaitTask(bench.notifications.withdraw(7, u"m-1"_s));
    // It stays until its own time is up, and its click still names its message.
    bench.tray.clickMessage();
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).toString(), u"m-1"_s);
}

void WindowsNotificationsTest::toastsTurnedOffChooseBalloons_data()
{
    // The values are those of Windows' NotificationSetting, where 0 stands for enabled.
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("reason");

    QTest::addRow("for the application") << 1 << u"toasts are turned off for this application"_s;
    QTest::addRow("for the user") << 2 << u"toasts are turned off for this user"_s;
    QTest::addRow("by group policy") << 3 << u"toasts are turned off by group policy"_s;
}

void WindowsNotificationsTest::toastsTurnedOffChooseBalloons()
{
    QFETCH(int, setting);
    QFETCH(QString, reason);

    ToastBench bench;
    bench.world->setting = setting;
    // Started before the registration, because the reason is logged there already.
    NotificationLog log;
    QVERIFY(awaitTask(bench.notifications.registerApplication()));
    QCOMPARE(bench.notifications.delivery(), WindowsNotifications::Delivery::TrayMessages);

    awaitTask(bench.notifications.show(notification(u"m-1"_s)));
    awaitTask(bench.notifications.show(notification(u"m-2"_s)));
    // The setting is looked at before a toast is built: none was even created, let alone refused.
    QVERIFY(bench.world->created.empty());
    QCOMPARE(bench.tray.messages.size(), 2);
    // Two lines for a registration and two messages: the reason is logged when toasts begin to
    // fail, not again for each message.
    QCOMPARE(log.lines(), (QStringList{u"toasts failing, tray balloons stand in: "_s + reason, u"showing notifications as tray balloons"_s}));

    // Turned on again: the next message is a toast.
    bench.world->setting = 0;
    // The setting is asked for again when a message is shown, so toasts return without a new
    // registration.
    awaitTask(bench.notifications.show(notification(u"m-3"_s)));
    QCOMPARE(bench.world->shown.size(), 1u);
    QCOMPARE(bench.notifications.delivery(), WindowsNotifications::Delivery::Toasts);
    QCOMPARE(bench.tray.messages.size(), 2);
    QCOMPARE(log.lines().last(), u"toasts are shown again"_s);
}

void WindowsNotificationsTest::failingShowFallsBackToABalloon()
{
    ToastBench bench;
    QVERIFY(awaitTask(bench.notifications.registerApplication()));
    // What Windows answers an elevated process, or one of another user.
    bench.world->showAnswer = E_ACCESSDENIED;
    NotificationLog log;

    // The refusal was set after the registration had chosen toasts, so the change to balloons
    // happens at the first of these messages.
    for (const QString &payload : {u"m-1"_s, u"m-2"_s, u"m-3"_s}) {
        awaitTask(bench.notifications.show(notification(payload)));
    }
    QCOMPARE(bench.tray.messages.size(), 3);
    QCOMPARE(bench.notifications.delivery(), WindowsNotifications::Delivery::TrayMessages);
    // Logged once while toasts keep failing; nothing refused is held.
    QCOMPARE(log.lines(), QStringList{u"toasts failing, tray balloons stand in: Show: 0x80070005"_s});
    QCOMPARE(bench.notifications.heldToastCount(), 0);
    // Each message tries a toast anew although the one before was refused. That lets toasts return
    // by themselves once Windows accepts them.
    QCOMPARE(bench.world->created.size(), 3u);
    for (const auto &toast : bench.world->created) {
        // The handlers of a refused toast must come off again, or it could still report to the
        // client.
        QCOMPARE(toast->handlerCount(), 0u);
    }
}

void WindowsNotificationsTest::failingToastWithoutTrayIsReported()
{
    // With no tray to stand in, a refused toast has to surface as an exception from show.
    ToastBench bench(false);
    QVERIFY(awaitTask(bench.notifications.registerApplication()));
    bench.world->showAnswer = E_ACCESSDENIED;
    try {
        awaitTask(bench.notifications.show(notification(u"m-1"_s)));
        QFAIL("a refused toast with nothing to stand in passed as shown");
    } catch (const DesktopNotificationError &error) {
        // The message names the call that failed and its result; 0x80070005 is E_ACCESSDENIED.
        QCOMPARE(QString::fromStdString(error.what()), u"Show: 0x80070005"_s);
    }
}

void WindowsNotificationsTest::longMessageIsShownTrimmed()
{
    ToastBench bench;
    QVERIFY(awaitTask(bench.notifications.registerApplication()));
    DesktopNotification message = notification(u"m-1"_s);
    message.body = longBody();
    awaitTask(bench.notifications.show(message));

    QCOMPARE(bench.world->shown.size(), 1u);
    const QString xml = bench.shown(0)->xml;
    // The same two bounds as for toastXml itself, checked here on what really reached the toast.
    QVERIFY(xml.toUtf8().size() <= toastContentLimit && xml.size() * 2 <= toastContentLimit);
    // The body alone is shortened; the title arrives whole.
    QCOMPARE(parseToast(xml).texts.at(0), message.title);
}

void WindowsNotificationsTest::goingAwayLetsEveryToastGo()
{
    // Held here as well as by the runtime, so the toasts can still be looked at once the
    // notifications are destroyed.
    const auto world = std::make_shared<FakeToasts::World>();
    {
        WindowsNotifications notifications(nullptr, [world] { return std::make_unique<FakeToasts::Runtime>(world); });
        QVERIFY(awaitTask(notifications.registerApplication()));
        awaitTask(notifications.show(notification(u"m-1"_s)));
        // Shows that the handlers were on; otherwise finding none afterwards would prove nothing.
        QCOMPARE(world->created.front()->handlerCount(), 3u);
    }
    // Windows may keep the toast longer than the client: it must no longer reach the client.
    QCOMPARE(world->created.front()->handlerCount(), 0u);
}

// Served once toasts can be shown; a click that both the toast's own event
// and the activator report is one click.
void WindowsNotificationsTest::activatorClicksAreReportedOnce()
{
    ToastBench bench;
    QVERIFY(awaitTask(bench.notifications.registerApplication()));
    QVERIFY(bench.notifications.servesActivator());
    QSignalSpy activated(&bench.notifications, &DesktopNotifications::activated);
    awaitTask(bench.notifications.show(notification(u"m-9"_s)));

    bench.shown(0)->activate();
    // Reports through the activator's own path with nothing but a payload, as a click in the
    // notification centre does, and without going through COM.
    const auto clickInTheCentre = [&](const QString &payload) {
        ToastEvent event;
        event.payload = payload;
        bench.world->activator->report(event);
    };
    // The click on m-9 was already reported by its toast, so this repeat must be dropped. m-10
    // comes through the activator alone and must get through: three reports, two signals.
    clickInTheCentre(u"m-9"_s);
    clickInTheCentre(u"m-10"_s);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(activated.size(), 2);
    QCOMPARE(activated.at(0).at(0).toString(), u"m-9"_s);
    QCOMPARE(activated.at(1).at(0).toString(), u"m-10"_s);
}

namespace
{
// The hidden window through which the shell reports on Qt's tray icon in this process.
HWND trayMessageWindow()
{
    HWND found = nullptr;
    // Other processes may have a Qt tray icon as well, so the process id is compared besides the
    // title. Returning FALSE stops at the first match; without one the result stays null.
    EnumWindows(
        [](HWND window, LPARAM result) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            // Room for the 22 characters looked for and the terminator. A title too long for it is
            // cut at 31 characters and so cannot match.
            wchar_t title[32] = {};
            GetWindowTextW(window, title, 32);
            if (process != GetCurrentProcessId() || std::wstring_view(title) != L"QTrayIconMessageWindow") {
                return TRUE;
            }
            *reinterpret_cast<HWND *>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}
}

void WindowsNotificationsTest::realTrayBalloonClickActivates()
{
    SystemTrayIcon tray;
    tray.setIcon(u":/assets/tray_icon.ico"_s);
    // Looked up once the icon is set. On a platform plugin that makes no such window the result is
    // null and the test is skipped.
    const HWND trayWindow = trayMessageWindow();
    if (!trayWindow) {
        QSKIP("the icon got no window of its own: run on the windows platform (under Wine, with a display)");
    }
    QVERIFY(tray.canShowMessages());
    WindowsNotifications notifications(&tray);
    QVERIFY(awaitTask(notifications.registerApplication()));
    skipWhereToastsWork(notifications);
    QSignalSpy activated(&notifications, &DesktopNotifications::activated);

    awaitTask(notifications.show(notification(u"m-1"_s)));
    // What the shell sends on a click on the balloon (WM_APP + 101 is Qt's
    // callback message; the low word is the event, NIN_BALLOONUSERCLICK).
    QVERIFY(PostMessageW(trayWindow, WM_APP + 101, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 0)));
    // The click was posted, not sent, so it is handled only while the event loop runs, as it does
    // during this wait.
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), u"m-1"_s);
}

QTEST_MAIN(WindowsNotificationsTest)
#include "tst_windowsnotifications.moc"
