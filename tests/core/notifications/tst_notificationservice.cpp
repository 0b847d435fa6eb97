/*
 * Drives NotificationService and the field readers of MessageNotification against
 * FakeDesktopNotifications, with no real desktop involved. A test sets the fake's switches, such
 * as accepts, fails and registrationHeld, hands its address to the service, awaits initialize()
 * and then shows or withdraws messages. What reached the platform is read back from the fake's
 * shown, withdrawn and registrations. The service is given a pointer to the fake, so the fake is
 * declared first and outlives it. Messages go in as JSON records, because the rules for absent,
 * null and mistyped members are part of what is checked.
 */
#include "awaittask.h"
#include "fakeplatform.h"
#include "notifications/messagenotification.h"
#include "notifications/notificationservice.h"
#include "wire/serviceformaterror.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestNotificationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notificationFields_data();
    void notificationFields();
    void messageBecomesNotification_data();
    void messageBecomesNotification();
    void notificationId_data();
    void notificationId();
    void nothingShownWithoutRegistration_data();
    void nothingShownWithoutRegistration();
    void aServiceStartingLaterIsRegisteredWith();
    void aMessageDuringRegistrationWaitsForTheAnswer_data();
    void aMessageDuringRegistrationWaitsForTheAnswer();
    void clickRunsOnActivate();
    void memberThatIsNoTextThrowsBeforeShowing_data();
    void memberThatIsNoTextThrowsBeforeShowing();
    void refusalOfThePlatformReachesTheCaller();
    void readMessagesTakeBackTheirNotifications();
    void summaryGoesOnceEveryMessageItCountedIsRead();

private:
    // A literal that does not parse gives an empty object instead of an error, so a typo in a row
    // would silently test the fallbacks.
    static QJsonObject record(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
};

void TestNotificationService::notificationFields_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("title"); // sender " · " title
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("malformed");

    QTest::addRow("as sent") << record(R"({"id": "m1", "source_name": "天气", "title": "降温提醒"})") << u"天气 · 降温提醒"_s << u"m1"_s << QString();
    QTest::addRow("nothing: the fallbacks, the key from them") << QJsonObject() << u"鸣啾啾 · 收到新消息"_s << u"鸣啾啾:收到新消息"_s << QString();
    QTest::addRow("nulls count as absent") << record(R"({"id": null, "source_name": null, "title": null})") << u"鸣啾啾 · 收到新消息"_s
                                           << u"鸣啾啾:收到新消息"_s << QString();
    // Nothing is trimmed: the empty sender, the separator and the title with its own blanks leave
    // two spaces after the dot. An empty sender is present, so the fallback name does not step in.
    QTest::addRow("the sender untrimmed, an empty one stays empty")
        << record(R"({"id": "m2", "source_name": "", "title": " 提醒 "})") << u" ·  提醒 "_s << u"m2"_s << QString();
    // A mistyped id reads as empty text and does not fall back to sender and title. Both id and
    // body are wrong here, and id is the one reported.
    QTest::addRow("a number is malformed, the first in order named")
        << record(R"({"id": 7, "body": false, "title": "t"})") << u"鸣啾啾 · t"_s << u""_s << u"id"_s;
    // Sender and title both read as empty, so the joined title is the bare separator and the key
    // made from them is a lone colon.
    QTest::addRow("an object sender is malformed") << record(R"({"source_name": {}, "title": 1})") << u" · "_s << u":"_s << u"source_name"_s;
}

void TestNotificationService::notificationFields()
{
    QFETCH(QJsonObject, message);
    QFETCH(QString, title);
    QFETCH(QString, key);
    QFETCH(QString, malformed);
    const Message read(message);
    QCOMPARE(MessageNotification::sender(read) + u" · "_s + MessageNotification::title(read), title);
    QCOMPARE(MessageNotification::key(read), key);
    QCOMPARE(MessageNotification::malformation(read), malformed);
}

void TestNotificationService::messageBecomesNotification_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("payload");

    QTest::addRow("sender and title") << record(R"({"id": "m-1", "source_name": "天气", "title": "降温提醒", "body": "明天降温"})") << u"天气 · 降温提醒"_s
                                      << u"明天降温"_s << u"m-1"_s;
    QTest::addRow("everything absent") << QJsonObject() << u"鸣啾啾 · 收到新消息"_s << QString() << u"鸣啾啾:收到新消息"_s;
    QTest::addRow("everything null") << record(R"({"id": null, "source_name": null, "title": null, "body": null})") << u"鸣啾啾 · 收到新消息"_s << QString()
                                     << u"鸣啾啾:收到新消息"_s;
    QTest::addRow("id from sender and title") << record(R"({"source_name": "天气", "title": "降温提醒"})") << u"天气 · 降温提醒"_s << QString()
                                              << u"天气:降温提醒"_s;
    // A blank sender and an empty title are used as they stand: one space, then the separator,
    // then nothing.
    QTest::addRow("sender used as it is") << record(R"({"id": "m-2", "source_name": " ", "title": ""})") << u"  · "_s << QString() << u"m-2"_s;
}

void TestNotificationService::messageBecomesNotification()
{
    QFETCH(QJsonObject, record);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QString, payload);
    FakeDesktopNotifications platform;
    NotificationService service(&platform, [](const QString &) {});
    awaitTask(service.initialize());
    QVERIFY(service.isEnabled());

    awaitTask(service.showMessage(Message(record)));

    QCOMPARE(platform.shown.size(), 1);
    const DesktopNotification &shown = platform.shown.first();
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.body, body);
    QCOMPARE(shown.payload, payload);
    // The number is computed from the payload, so the same message gets the same number each time,
    // also after a restart of the client.
    QCOMPARE(shown.number, NotificationService::notificationId(payload));
}

void TestNotificationService::notificationId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("id");

    // Expected values from an independent FNV-1a over the UTF-16 code units.
    QTest::addRow("empty") << QString() << 2166136261u;
    // Start with 2166136261, the result for empty text; for each code unit, XOR it in and multiply
    // by 16777619 modulo 2^32. The units of this text fit in one byte, so the value equals the
    // common byte-wise FNV-1a of abc.
    QTest::addRow("abc") << u"abc"_s << 440920331u;
    QTest::addRow("CJK") << u"鸣啾啾"_s << 1053981454u;
    QTest::addRow("fallback id") << u"天气:降温提醒"_s << 1490259110u;
    // The character outside the BMP is two code units, D840 and DC00, so four steps run here, not
    // three.
    QTest::addRow("surrogate pair") << u"a\U00020000b"_s << 861500266u;
}

void TestNotificationService::notificationId()
{
    QFETCH(QString, text);
    QFETCH(quint32, id);
    QCOMPARE(NotificationService::notificationId(text), id);
}

void TestNotificationService::nothingShownWithoutRegistration_data()
{
    QTest::addColumn<bool>("initialize");
    QTest::addColumn<bool>("accepts");

    // The platform would accept here, but nobody asks it: showing does not register by itself.
    QTest::addRow("before registration") << false << true;
    QTest::addRow("after a refused registration") << true << false;
}

void TestNotificationService::nothingShownWithoutRegistration()
{
    QFETCH(bool, initialize);
    QFETCH(bool, accepts);
    FakeDesktopNotifications platform;
    platform.accepts = accepts;
    NotificationService service(&platform, [](const QString &) {});
    if (initialize) {
        awaitTask(service.initialize());
        QCOMPARE(platform.registrations, 1);
    }

    // Not even a malformed record is looked at.
    awaitTask(service.showMessage(Message(record(R"({"id": "m-1", "title": 5})"))));

    // Had the record been read, the numeric title would have thrown ServiceFormatError out of
    // awaitTask() above.
    QVERIFY(!service.isEnabled());
    QVERIFY(platform.shown.isEmpty());
}

// The notification daemon starts after the client: registration follows it
// then, once, and messages are shown from there on.
void TestNotificationService::aServiceStartingLaterIsRegisteredWith()
{
    FakeDesktopNotifications platform;
    platform.accepts = false;
    NotificationService service(&platform, [](const QString &) {});
    awaitTask(service.initialize());
    QVERIFY(!service.isEnabled());

    platform.accepts = true;
    platform.appear();
    // The registration started by appear() has no task the test could await, so the state is
    // polled.
    QTRY_VERIFY(service.isEnabled());
    QCOMPARE(platform.registrations, 2);
    awaitTask(service.showMessage(Message(record(R"({"id": "m-1"})"))));
    QCOMPARE(platform.shown.size(), 1);

    platform.appear();
    // An unwanted third registration would happen later, if at all; the wait gives it time to show
    // up in the count.
    QTest::qWait(50);
    QCOMPARE(platform.registrations, 2);
}

// Every click runs it, with the activation token that came with that click.
void TestNotificationService::clickRunsOnActivate()
{
    FakeDesktopNotifications platform;
    QStringList activations;
    NotificationService service(&platform, [&activations](const QString &activationToken) { activations.append(activationToken); });
    awaitTask(service.initialize());

    platform.click(u"m-1"_s, u"token-1"_s);
    // Neither a foreign payload nor a missing token holds the callback back: it runs with an empty
    // string.
    platform.click(u"someone else's payload"_s);
    QCOMPARE(activations, (QStringList{u"token-1"_s, QString()}));
}

void TestNotificationService::memberThatIsNoTextThrowsBeforeShowing_data()
{
    QTest::addColumn<QJsonObject>("record");

    QTest::addRow("numeric id") << record(R"({"id": 42, "title": "t"})");
    QTest::addRow("boolean title") << record(R"({"id": "m-1", "title": true})");
    QTest::addRow("object sender") << record(R"({"id": "m-1", "source_name": {}})");
    QTest::addRow("array body") << record(R"({"id": "m-1", "body": ["x"]})");
}

void TestNotificationService::memberThatIsNoTextThrowsBeforeShowing()
{
    QFETCH(QJsonObject, record);
    FakeDesktopNotifications platform;
    NotificationService service(&platform, [](const QString &) {});
    awaitTask(service.initialize());

    // The exception surfaces when the task is awaited, so a caller has to await showMessage() to
    // learn of a bad record.
    QVERIFY_THROWS_EXCEPTION(ServiceFormatError, awaitTask(service.showMessage(Message(record))));
    QVERIFY(platform.shown.isEmpty());
}

void TestNotificationService::refusalOfThePlatformReachesTheCaller()
{
    FakeDesktopNotifications platform;
    // Stands for a refusal to show, not to register: after a refused registration showMessage()
    // would return without throwing.
    platform.fails = true;
    NotificationService service(&platform, [](const QString &) {});
    awaitTask(service.initialize());

    QVERIFY_THROWS_EXCEPTION(DesktopNotificationError, awaitTask(service.showMessage(Message(record(R"({"id": "m-1"})")))));
}

// Start-up does not wait for the registration: a message that comes while
// it runs is shown once the service accepted it, and not at all when it refused.
void TestNotificationService::aMessageDuringRegistrationWaitsForTheAnswer_data()
{
    QTest::addColumn<bool>("accepts");
    QTest::addRow("accepted") << true;
    QTest::addRow("refused") << false;
}

void TestNotificationService::aMessageDuringRegistrationWaitsForTheAnswer()
{
    QFETCH(bool, accepts);
    FakeDesktopNotifications platform;
    platform.accepts = accepts;
    // Keeps the registration unanswered until answerRegistration(), which leaves initialize()
    // suspended.
    platform.registrationHeld = true;
    NotificationService service(&platform, [](const QString &) {});
    // QCoro tasks run as soon as they are created, up to their first suspension. initialize() has
    // to come first: a message shown before it is dropped, not held.
    QCoro::Task<> registering = service.initialize();
    QCoro::Task<> message = service.showMessage(Message(record(R"({"id": "m-1"})")));
    QCoro::Task<> summary = service.showSummary({Message(record(R"({"id": "m-2"})")), Message(record(R"({"id": "m-3"})"))}, u"tovana:summary:1"_s);
    QTest::qWait(20);
    QVERIFY(platform.shown.isEmpty());

    platform.answerRegistration();
    awaitTask(std::move(registering));
    awaitTask(std::move(message));
    awaitTask(std::move(summary));
    // One popup for the message and one for the summary of two, or none at all.
    QCOMPARE(platform.shown.size(), accepts ? 2 : 0);
    QCOMPARE(platform.registrations, 1);
}

void TestNotificationService::readMessagesTakeBackTheirNotifications()
{
    FakeDesktopNotifications platform;
    NotificationService service(&platform, [](const QString &) {});
    const Message message(record(R"({"id": "m-1", "title": "降温提醒"})"));

    // Nothing was shown while notifications were off, so nothing is taken back.
    platform.accepts = false;
    awaitTask(service.initialize());
    awaitTask(service.withdrawMessage(message));
    QVERIFY(platform.withdrawn.isEmpty());

    platform.accepts = true;
    platform.appear();
    QTRY_VERIFY(service.isEnabled());
    awaitTask(service.showMessage(message));
    // The read event carries the record as it is now: the same key.
    awaitTask(service.withdrawMessage(message.markedRead(u"2026-12-18T10:00:00Z"_s)));
    QCOMPARE(platform.withdrawn, QStringList{u"m-1"_s});
}

void TestNotificationService::summaryGoesOnceEveryMessageItCountedIsRead()
{
    FakeDesktopNotifications platform;
    NotificationService service(&platform, [](const QString &) {});
    awaitTask(service.initialize());
    const auto message = [](const QString &id) { return Message(QJsonObject{{u"id"_s, id}}); };

    // The two summaries overlap in m-3, so one read message has to be struck off both lists.
    awaitTask(service.showSummary({message(u"m-1"_s), message(u"m-2"_s), message(u"m-3"_s)}, u"tovana:summary:1"_s));
    awaitTask(service.showSummary({message(u"m-3"_s), message(u"m-4"_s)}, u"tovana:summary:2"_s));
    QCOMPARE(platform.shown.first().title, u"3 条新消息"_s);

    // After m-3 and m-1 the first summary still waits for m-2 and the second for m-4; m-9 belongs
    // to neither.
    awaitTask(service.withdrawMessage(message(u"m-3"_s)));
    awaitTask(service.withdrawMessage(message(u"m-1"_s)));
    awaitTask(service.withdrawMessage(message(u"m-9"_s)));
    // Each read message is withdrawn under its own id, though none of them had a popup of its own
    // here.
    QCOMPARE(platform.withdrawn, (QStringList{u"m-3"_s, u"m-1"_s, u"m-9"_s}));

    // The last of its messages read takes the first summary with it, and only that one.
    awaitTask(service.withdrawMessage(message(u"m-2"_s)));
    QCOMPARE(platform.withdrawn.mid(3), (QStringList{u"m-2"_s, u"tovana:summary:1"_s}));
    awaitTask(service.withdrawMessage(message(u"m-2"_s)));
    // Reading m-2 again must not take the summary back twice.
    QCOMPARE(platform.withdrawn.count(u"tovana:summary:1"_s), 1);

    // m-3 was struck off earlier for both summaries, so m-4 alone completes the second.
    awaitTask(service.withdrawMessage(message(u"m-4"_s)));
    QCOMPARE(platform.withdrawn.last(), u"tovana:summary:2"_s);
}

QTEST_GUILESS_MAIN(TestNotificationService)
#include "tst_notificationservice.moc"
