/*
 * Feeds JSON records into a MessageListModel and compares what comes back: role values, one-line
 * body text, time text, row lookup and count signals. Each test builds its own model, so no rows
 * carry over. The role test is table driven: roles_data() puts a record beside the eight values
 * expected of it, and roles() collects the same eight from the model. Three tests attach a
 * QAbstractItemModelTester before the first change, so a wrong insert, remove or reset
 * notification fails them too.
 */
#include "message_center/messagelevels.h"
#include "message_center/messagelistmodel.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// A parse error gives a null document and so an empty object, without failing here. A typo in a
// literal shows only in the comparisons that follow.
QJsonObject record(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
}

// What the list model hands the views for one record, and that it keeps the
// record exactly as sent. How the message center drives its rows is tested
// with the state.
class MessageListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roles_data()
    {
        QTest::addColumn<QJsonObject>("message");
        // Values are compared by position with the list built in roles(), so a new one must go in
        // at the same index in both places.
        QTest::addColumn<QVariantList>("values"); // id, title, bodyLine, level, levelLabel, sourceName, unread, accessibleText

        // The padded source name comes out trimmed. The accessible text ends in 2025/3/7 because
        // the record's year differs from the year of the test run.
        QTest::addRow("complete, unread") << record(R"({"id": "m1", "title": "降温", "body": "明天降温", "level": "warning", "source_name": " 天气 ",
                                                       "created_at": "2025-03-07T09:05:00", "read_at": null})")
                                          << QVariantList{u"m1"_s,       u"降温"_s, u"明天降温"_s, int(Message::Level::Warning),
                                                          u"提醒通知"_s, u"天气"_s, true,          u"未读消息：降温，来自天气，2025/3/7"_s};
        // Levels match by exact case, so "Success" falls back to Info. Without a source name the
        // default sender stands in, and without created_at the accessible text stops after the
        // sender.
        QTest::addRow("read, level in another case") << record(R"({"id": "m2", "title": "完成", "level": "Success", "read_at": "2026-03-07T09:00:00Z"})")
                                                     << QVariantList{u"m2"_s,       u"完成"_s,       QString(), int(Message::Level::Info),
                                                                     u"普通通知"_s, u"鸣啾啾通知"_s, false,     u"已读消息：完成，来自鸣啾啾通知"_s};
        // The raw string leaves the escapes for the JSON parser to decode. Each break becomes one
        // space, and \r\n counts as a single break.
        QTest::addRow("a body of several lines")
            << record(R"({"id": "m4", "title": "日报", "body": "第一行\n第二行\r\n第三行\r第四行\u2028第五行"})")
            << QVariantList{u"m4"_s,         u"日报"_s, u"第一行 第二行 第三行 第四行 第五行"_s, int(Message::Level::Info), u"普通通知"_s,
                            u"鸣啾啾通知"_s, true,      u"未读消息：日报，来自鸣啾啾通知"_s};
        // A missing read_at means unread, as a null one does. A null title leaves its place in the
        // accessible text empty.
        QTest::addRow("nulls everywhere") << record(R"({"id": "m3", "title": null, "body": null, "level": null, "source_name": null,
                                                       "created_at": null})")
                                          << QVariantList{u"m3"_s,       QString(),       QString(), int(Message::Level::Info),
                                                          u"普通通知"_s, u"鸣啾啾通知"_s, true,      u"未读消息：，来自鸣啾啾通知"_s};
    }

    void roles()
    {
        QFETCH(QJsonObject, message);
        QFETCH(QVariantList, values);
        MessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The tester has to be attached before this call to see the reset signals.
        model.reset({Message(message)});

        // What the tile reads of the message itself, then what only the list makes of it.
        const QModelIndex row = model.index(0);
        const Message shown = model.data(row, MessageListModel::MessageRole).value<Message>();
        QCOMPARE(shown, Message(message));
        const QVariantList seen{shown.id(),
                                shown.title(),
                                model.data(row, MessageListModel::BodyLineRole),
                                int(shown.level()),
                                MessageLevels::lookOf(shown.level()).label,
                                shown.senderName(),
                                shown.isUnread(),
                                model.data(row, MessageListModel::AccessibleTextRole)};
        for (qsizetype i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen.at(i), values.at(i));
        }
    }

    void timeTextIsRelativeToNow()
    {
        MessageListModel model;
        const QDateTime now = QDateTime::currentDateTime();
        // The first record is dated today, so it shows as HH:mm; the milliseconds that ISODate
        // drops don't matter there. "soon" doesn't parse and must give empty text.
        model.reset({Message(QJsonObject{{u"created_at"_s, now.toString(Qt::ISODate)}}), Message(QJsonObject{{u"created_at"_s, u"soon"_s}})});
        QCOMPARE(model.data(model.index(0), MessageListModel::TimeTextRole).toString(), now.toString(u"HH:mm"_s));
        QCOMPARE(model.data(model.index(1), MessageListModel::TimeTextRole).toString(), QString());
    }

    void recordsAreKeptAsSent()
    {
        MessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QJsonObject sent = record(R"({"id": "m1", "app_key": "x", "extra": {"a": [1, 2]}})");
        model.append({Message(sent)});
        // Inserting in front moves m1 from row 0 to row 1, so the next checks show that the lookup
        // by id follows the rows.
        model.insertFront(Message(record(R"({"id": "m0"})")));
        QCOMPARE(model.at(1).record(), sent);
        QCOMPARE(model.rowOf(MessageId::of(u"m1"_s)), 1);
        QCOMPARE(model.rowOf(MessageId::of(u"m9"_s)), -1);
        QCOMPARE(model.roleNames().value(MessageListModel::MessageRole), QByteArray("message"));
    }

    void countFollowsTheRows()
    {
        MessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spy must exist before the first append to catch its signal. The rows go 0 to 2 on
        // append and 2 to 1 on removeRow, which makes two signals. The empty append, the replace
        // and the reset from one row to one row leave the count alone and must stay silent.
        QSignalSpy count(&model, &MessageListModel::countChanged);
        model.append({Message(record(R"({"id": "1"})")), Message(record(R"({"id": "2"})"))});
        model.append({});
        model.removeRow(0);
        model.replace(0, Message(record(R"({"id": "3"})")));
        model.reset({Message(record(R"({"id": "4"})"))});
        QCOMPARE(model.count(), 1);
        QCOMPARE(count.count(), 2);
    }
};

QTEST_GUILESS_MAIN(MessageListModelTest)
#include "tst_messagelistmodel.moc"
