/*
 * Runs ArrivalGate through scenarios kept in a JSON fixture, with no service and no event stream
 * behind it. Each scenario creates one gate and feeds it its steps in order; what the gate admits,
 * announces, summarises and resumes from is gathered as lists of text. The lists are compared only
 * after the last step, so a mismatch concerns the whole sequence and its order.
 */
#include "jsonfixture.h"
#include "message_center/arrivalgate.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// One stream item as a fixture step writes it: created, read or deleted
// naming a message (with "title" to tell an update), "id" and "part" when
// the service numbers it; or a mark.
MessageEvent eventOf(const QJsonObject &step)
{
    // A step without "id" leaves the stream id unset, which is how the fixture writes an item from
    // a service that does not number its events.
    MessageEvent event;
    if (step.contains(u"id"_s)) {
        event.streamId = QString::number(step.value(u"id"_s).toInteger());
    }
    // A missing "part" reads as 0.
    event.part = step.value(u"part"_s).toInt();
    if (step.contains(u"mark"_s)) {
        event.streamId = QString::number(step.value(u"mark"_s).toInteger());
        // A mark carries only a position: it has no type and no message.
        return event;
    }
    for (const QString &kind : {u"created"_s, u"read"_s, u"deleted"_s}) {
        if (step.contains(kind)) {
            const QString id = step.value(kind).toString();
            event.type = u"message."_s + kind;
            // Without a "title" the id serves as the title, so two steps naming one message look
            // alike unless the fixture tells them apart.
            QJsonObject record{{u"id"_s, id}, {u"title"_s, step.value(u"title"_s).toString(id)}};
            event.message = Message(record);
        }
    }
    return event;
}

QStringList texts(const QJsonValue &value)
{
    // Ids may be written as numbers or strings, so [7, "8"] becomes "7", "8". A key missing from
    // the scenario gives an empty list, which means that nothing of that kind is expected.
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        list.append(item.isString() ? item.toString() : QString::number(item.toInteger()));
    }
    return list;
}
}

// The gate's rules, case by case from tests/data/arrivalgate: what a stream
// item asks for (the list, an announcement, a summary) and where the next
// stream resumes, with and without the service's positions.
class ArrivalGateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void admissions_data()
    {
        QTest::addColumn<QJsonObject>("scenario");
        for (const QJsonValue &scenario : readJsonFixture(u"arrivalgate/admissions.json"_s).value(u"cases"_s).toArray()) {
            QTest::addRow("%s", qPrintable(scenario[u"name"_s].toString())) << scenario.toObject();
        }
    }

    void admissions()
    {
        QFETCH(QJsonObject, scenario);
        const QJsonValue resumeAfter = scenario.value(u"resumeAfter"_s);
        // Without a numeric "resumeAfter" the gate starts with no position at all, which is
        // different from starting at 0.
        ArrivalGate gate(resumeAfter.isDouble() ? std::optional(resumeAfter.toInteger()) : std::nullopt);
        QStringList announced;
        QStringList summaries;
        QStringList listed;
        QStringList resumed;
        QStringList starts;
        const auto take = [&](const ArrivalGate::Admission &admission, const MessageEvent &event) {
            if (admission.toList) {
                listed.append(event.message.id());
            }
            for (const Message &message : admission.announce) {
                announced.append(message.id());
            }
            // One summary becomes one entry, so messages 4 and 5 summarised together read "4 5",
            // while two separate summaries would give two entries.
            if (!admission.summarised.isEmpty()) {
                QStringList ids;
                for (const Message &message : admission.summarised) {
                    ids.append(message.id());
                }
                summaries.append(ids.join(u' '));
            }
            if (admission.streamStart) {
                starts.append(QString::number(admission.streamStart->id));
            }
        };
        for (const QJsonValue &value : scenario.value(u"steps"_s).toArray()) {
            const QJsonObject step = value.toObject();
            if (step.contains(u"open"_s)) {
                // The gate is told of the opening first; the position it then names is the one the
                // new stream would ask for.
                gate.streamOpening();
                resumed.append(gate.resumeFrom());
            } else if (step.contains(u"passOver"_s)) {
                // Passing over a position can release announcements or a summary but has no event
                // of its own, so an empty one stands in.
                take(gate.passOver(step.value(u"passOver"_s).toInteger()), MessageEvent());
            } else {
                const MessageEvent event = eventOf(step);
                // Items come from the newest stream unless the step says "retiring".
                const auto source = step.value(u"retiring"_s).toBool() ? ArrivalGate::Source::Retiring : ArrivalGate::Source::Newest;
                take(gate.admit(event, source), event);
            }
        }
        QCOMPARE(announced, texts(scenario.value(u"announced"_s)));
        QCOMPARE(summaries, texts(scenario.value(u"summaries"_s)));
        QCOMPARE(listed, texts(scenario.value(u"listed"_s)));
        QCOMPARE(resumed, texts(scenario.value(u"resumed"_s)));
        QCOMPARE(starts, texts(scenario.value(u"starts"_s)));
        const QJsonValue handled = scenario.value(u"handled"_s);
        // The handled position is compared as an optional, so a scenario without one requires that
        // the gate has none either.
        QCOMPARE(gate.handledId(), handled.isDouble() ? std::optional(handled.toInteger()) : std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ArrivalGateTest)
#include "tst_arrivalgate.moc"
