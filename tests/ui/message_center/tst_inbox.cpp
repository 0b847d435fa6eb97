/*
 * Replays scripted scenarios from a JSON fixture against an Inbox and compares its rows and
 * counters at the points a scenario names. The helpers expand the fixture's shorthand into the
 * records, events and pages the inbox takes, and the test function turns each step into calls on
 * it. All steps of a case share one inbox, one spy on reload requests and the latest load ticket,
 * so their order matters: a load has to precede the page or failure that uses its ticket.
 */
#include "jsonfixture.h"
#include "message_center/inbox.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
const QString readStamp = u"2026-12-18T08:00:00Z"_s;

// A message record as a fixture writes it: an id alone (unread), or an
// object with "read" for a read one, and "level" and "title" as they are.
QJsonObject recordOf(const QJsonValue &value)
{
    if (value.isString()) {
        return {{u"id"_s, value.toString()}, {u"title"_s, value.toString()}, {u"read_at"_s, QJsonValue::Null}};
    }
    const QJsonObject written = value.toObject();
    // The title falls back to the id when it is missing or not a string.
    QJsonObject record{{u"id"_s, written.value(u"id"_s)}, {u"title"_s, written.value(u"title"_s).toString(written.value(u"id"_s).toString())}};
    record.insert(u"read_at"_s, written.value(u"read"_s).toBool() ? QJsonValue(readStamp) : QJsonValue::Null);
    // The key is left out when the fixture has none, so a missing level stays distinct from an
    // empty one.
    if (written.contains(u"level"_s)) {
        record.insert(u"level"_s, written.value(u"level"_s));
    }
    return record;
}

// Builds a stream event from a step whose key names the kind and whose value is the message id:
// {"id": 7, "created": "a"} gives streamId "7", type "message.created" and message "a". Without
// "id" the streamId keeps its default, which is how events without positions are written.
MessageEvent eventOf(const QJsonObject &step)
{
    MessageEvent event;
    if (step.contains(u"id"_s)) {
        event.streamId = QString::number(step.value(u"id"_s).toInteger());
    }
    event.part = step.value(u"part"_s).toInt();
    for (const QString &kind : {u"created"_s, u"read"_s, u"deleted"_s}) {
        if (!step.value(kind).isString()) {
            continue;
        }
        event.type = u"message."_s + kind;
        QJsonObject written = step;
        // In a step "id" is the stream position, but recordOf reads it as the message id, so a
        // copy gets it replaced first.
        written.insert(u"id"_s, step.value(kind));
        // For a read event "read" holds the message id, which toBool turns into false, so the kind
        // has to decide. Other kinds may carry a boolean there, which the string check above skips
        // as a kind.
        written.insert(u"read"_s, kind == u"read"_s || step.value(u"read"_s).toBool());
        event.message = Message(step.value(u"bare"_s).toBool() ? QJsonObject{{u"id"_s, step.value(kind)}} : recordOf(written));
    }
    return event;
}

MessagePage pageOf(const QJsonObject &written)
{
    MessagePage page;
    for (const QJsonValue &item : written.value(u"items"_s).toArray()) {
        page.items.append(Message(recordOf(item)));
    }
    page.total = written.value(u"total"_s).toInt();
    page.allTotal = written.value(u"all"_s).toInt();
    page.unreadTotal = written.value(u"unread"_s).toInt();
    // Set only when written, so a page without a position is not mistaken for one at position 0.
    if (written.contains(u"event"_s)) {
        page.eventPosition = written.value(u"event"_s).toInteger();
    }
    return page;
}

QStringList texts(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        list.append(item.toString());
    }
    return list;
}

// Anything but an array gives an empty list, so an expectation without "counters" fails against
// the three real values.
QList<int> numbers(const QJsonValue &value)
{
    QList<int> list;
    for (const QJsonValue &item : value.toArray()) {
        list.append(item.toInt());
    }
    return list;
}
}

// How the inbox joins first pages and the stream's events, case by case from
// tests/data/inbox: the rows and the counters at every quiet point, with the
// service's positions and without them. No network: pages are handed in as
// the screen's load hands them.
class InboxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void join_data()
    {
        QTest::addColumn<QJsonObject>("scenario");
        for (const QJsonValue &scenario : readJsonFixture(u"inbox/join.json"_s).value(u"cases"_s).toArray()) {
            QTest::addRow("%s", qPrintable(scenario[u"name"_s].toString())) << scenario.toObject();
        }
    }

    void join()
    {
        QFETCH(QJsonObject, scenario);
        Inbox inbox;
        // Checks the model's consistency as it changes, so a bad signal fails the test even
        // between expectations.
        QAbstractItemModelTester tester(inbox.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reloads(&inbox, &Inbox::reloadNeeded);
        // A second load overwrites the first ticket, so later page and failed steps always use the
        // newest one.
        int ticket = 0;
        int step = 0;
        for (const QJsonValue &value : scenario.value(u"steps"_s).toArray()) {
            ++step;
            const QJsonObject action = value.toObject();
            // The first matching key decides, and a step carrying two of them performs only the
            // first.
            if (action.contains(u"filters"_s)) {
                const QJsonObject filters = action.value(u"filters"_s).toObject();
                MessageFilters applied;
                applied.unreadOnly = filters.value(u"unreadOnly"_s).toBool();
                applied.level = filters.value(u"level"_s).toString();
                inbox.applyFilters(applied);
            } else if (action.contains(u"load"_s)) {
                ticket = inbox.beginLoad();
            } else if (action.contains(u"page"_s)) {
                // The page is handed over while its load is still open; a failed step ends the
                // load without one.
                inbox.showFirstPage(ticket, pageOf(action.value(u"page"_s).toObject()));
                inbox.endLoad(ticket);
            } else if (action.contains(u"failed"_s)) {
                inbox.endLoad(ticket);
            } else if (action.contains(u"event"_s)) {
                inbox.apply(eventOf(action.value(u"event"_s).toObject()));
            } else if (action.contains(u"start"_s)) {
                inbox.streamStartsAt(StreamPosition::after(action.value(u"start"_s).toInteger()));
            } else if (action.contains(u"expect"_s)) {
                const QJsonObject expected = action.value(u"expect"_s).toObject();
                // Steps count from 1, expectations included, to locate a failure in the fixture.
                const QByteArray where = "at step " + QByteArray::number(step);
                QStringList rows;
                QStringList unreadRows;
                for (const Message &message : inbox.messages()->messages()) {
                    rows.append(message.id());
                    if (message.isUnread()) {
                        unreadRows.append(message.id());
                    }
                }
                QVERIFY2(rows == texts(expected.value(u"rows"_s)), where + ": " + rows.join(u',').toUtf8());
                if (expected.contains(u"unreadRows"_s)) {
                    QVERIFY2(unreadRows == texts(expected.value(u"unreadRows"_s)), where + ": " + unreadRows.join(u',').toUtf8());
                }
                const QList<int> counters{inbox.total(), inbox.allTotal(), inbox.unreadTotal()};
                QVERIFY2(counters == numbers(expected.value(u"counters"_s)),
                         where + ": " + QByteArray::number(counters[0]) + ',' + QByteArray::number(counters[1]) + ',' + QByteArray::number(counters[2]));
                if (expected.contains(u"reload"_s)) {
                    // Tells only whether a reload was requested, not how often.
                    QVERIFY2((reloads.count() > 0) == expected.value(u"reload"_s).toBool(), where);
                }
                // Each expectation thus covers just the signals since the previous one, even if
                // that one did not check them.
                reloads.clear();
            }
        }
    }
};

QTEST_GUILESS_MAIN(InboxTest)
#include "tst_inbox.moc"
