/*
 * Checks two conversions the views rely on: a created_at value into short time text, and a
 * record's level into its look. Both are table driven, and bad input is expected to give empty
 * text or the info look rather than an error. The moment that counts as now is passed in, so
 * results depend on the local time zone but not on the day the tests run.
 */
#include "message_center/messagelevels.h"
#include "message_center/messagepresentation.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Anything but a valid JSON object gives an empty one, which a level test would then read as info.
QJsonObject record(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
}

// How the views show a message's time and level.
// Tests run with TZ=Asia/Shanghai (UTC+8), so zoned times move by 8 hours.
class MessagePresentationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatTime_data()
    {
        // QJsonValue rather than QString, so that null and absent can be passed as separate
        // inputs.
        QTest::addColumn<QJsonValue>("createdAt");
        QTest::addColumn<QString>("text");

        QTest::addRow("today, local, leading zeros") << QJsonValue(u"2026-03-07T09:05:00"_s) << u"09:05"_s;
        // 01:05:59 UTC is 09:05:59 here; the seconds are cut, not rounded up to 09:06.
        QTest::addRow("today, from UTC") << QJsonValue(u"2026-03-07T01:05:59.123456Z"_s) << u"09:05"_s;
        // 23:30 at -02:00 is 01:30 UTC on the 7th, which is 09:30 here.
        QTest::addRow("today, from an offset") << QJsonValue(u"2026-03-06T23:30:00-02:00"_s) << u"09:30"_s;
        // The day is compared after conversion: 16:00 UTC on the 6th is midnight on the 7th.
        QTest::addRow("yesterday in UTC, today here") << QJsonValue(u"2026-03-06T16:00:00Z"_s) << u"00:00"_s;
        QTest::addRow("earlier this year") << QJsonValue(u"2026-01-02T10:00:00"_s) << u"1月2日"_s;
        QTest::addRow("later this year") << QJsonValue(u"2026-12-01T00:00:00"_s) << u"12月1日"_s;
        // Converted, this is 00:30 on 1 January 2026, so the year is dropped.
        QTest::addRow("this year only once converted") << QJsonValue(u"2025-12-31T16:30:00Z"_s) << u"1月1日"_s;
        QTest::addRow("another year") << QJsonValue(u"2025-03-07T09:05:00"_s) << u"2025/3/7"_s;
        // Converted, this is 23:59:59 on 31 December, one second before the current year begins.
        QTest::addRow("another year in UTC") << QJsonValue(u"2025-12-31T15:59:59Z"_s) << u"2025/12/31"_s;
        QTest::addRow("not a date") << QJsonValue(u"yesterday"_s) << QString();
        // A date that doesn't exist is refused, not rolled over into March.
        QTest::addRow("impossible date") << QJsonValue(u"2026-02-30T10:00:00"_s) << QString();
        QTest::addRow("empty text") << QJsonValue(u""_s) << QString();
        QTest::addRow("null") << QJsonValue(QJsonValue::Null) << QString();
        QTest::addRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
    }

    void formatTime()
    {
        QFETCH(QJsonValue, createdAt);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 3, 7), QTime(20, 0), Qt::LocalTime);
        // The leading :: is needed to reach the free function, since the plain name finds this
        // test slot.
        QCOMPARE(::formatTime(createdAt, now), text);
    }

    void levelVisual_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");

        QTest::addRow("success") << record(R"({"level": "success"})") << u"success"_s << u"成功通知"_s;
        QTest::addRow("warning") << record(R"({"level": "warning"})") << u"warning"_s << u"提醒通知"_s;
        QTest::addRow("error") << record(R"({"level": "error"})") << u"error"_s << u"异常通知"_s;
        QTest::addRow("info is the normal look") << record(R"({"level": "info"})") << u"info"_s << u"普通通知"_s;
        // Matching is exact, with no case folding or trimming; whatever isn't a known level gets
        // the info look.
        QTest::addRow("another case is not the same level") << record(R"({"level": "Success"})") << u"info"_s << u"普通通知"_s;
        QTest::addRow("padded is not the same level") << record(R"({"level": " error"})") << u"info"_s << u"普通通知"_s;
        QTest::addRow("unknown") << record(R"({"level": "critical"})") << u"info"_s << u"普通通知"_s;
        QTest::addRow("null") << record(R"({"level": null})") << u"info"_s << u"普通通知"_s;
        QTest::addRow("absent") << QJsonObject() << u"info"_s << u"普通通知"_s;
    }

    void levelVisual()
    {
        QFETCH(QJsonObject, message);
        QFETCH(QString, key);
        QFETCH(QString, label);
        const LevelLook &look = MessageLevels::lookOf(Message(message).level());
        QCOMPARE(look.filterValue, key);
        QCOMPARE(look.label, label);
    }
};

QTEST_GUILESS_MAIN(MessagePresentationTest)
#include "tst_messagepresentation.moc"
