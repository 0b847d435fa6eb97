/*
 * Times the event-stream reader and a plain QJsonDocument parse over the same generated records,
 * and fails when the reader runs at less than half the parse's rate. The body and its data lines
 * are built once before the tests and then only read. The two QBENCHMARK tests also check that
 * every record came through, so a pass that loses events cannot count as fast; the ratio test does
 * its own timing and checks speed alone.
 */
#include "api/eventstreamreader.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
constexpr int eventCount = 100000;
constexpr qsizetype chunkBytes = 4096;

// A stream of message.created events of about 300 bytes each, shaped like the
// service's message records, with some Chinese text so UTF-8 checks have work.
struct Workload {
    QByteArray body;
    QList<QByteArray> dataLines; // the JSON text of each data line
};

Workload makeWorkload()
{
    Workload workload;
    for (int i = 0; i < eventCount; ++i) {
        // Seven digits for every i, 1000000 to 1099999, so only the title's number, 0 to 996,
        // changes the length of a record.
        const QByteArray json = R"({"id":"msg_)" + QByteArray::number(1000000 + i)
            + R"(","title":"构建完成 #)" + QByteArray::number(i % 997)
            + R"(","body":"The nightly build finished in 12 minutes; all 4,213 checks passed on three runners. 详情见构建页面。","level":"info",)"
              R"("source_name":"ci.example.com","created_at":"2024-05-01T08:30:00+08:00","read_at":null})";
        workload.dataLines.append(json);
        workload.body += "event: message.created\ndata: " + json + "\n\n";
    }
    return workload;
}

int readAll(const QByteArray &body)
{
    EventStreamReader reader;
    int events = 0;
    for (qsizetype at = 0; at < body.size(); at += chunkBytes) {
        // The last slice is cut to what is left: a body of 10000 bytes is fed as 4096, 4096 and
        // 1808.
        reader.feed(QByteArrayView(body).sliced(at, std::min(chunkBytes, body.size() - at)));
        // One slice can complete a dozen or so events of 300 bytes, hence a loop.
        while (reader.next()) {
            ++events;
        }
    }
    reader.finish();
    while (reader.next()) {
        ++events;
    }
    return events;
}

int parseAll(const QList<QByteArray> &lines)
{
    int objects = 0;
    for (const QByteArray &line : lines) {
        // A failed parse gives a null document, which is no object, so a broken line lowers the
        // count.
        objects += QJsonDocument::fromJson(line).isObject() ? 1 : 0;
    }
    return objects;
}

double eventsPerSecond(qint64 nanoseconds, int runs)
{
    // Two runs in 500000000 ns give 100000 * 2 / 0.5 = 400000 events per second.
    return double(eventCount) * runs / (double(nanoseconds) / 1e9);
}

// The best of a few runs, in events per second.
template<typename Run>
double bestRate(Run run)
{
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::max(best, eventsPerSecond(timer.nsecsElapsed(), 1));
    }
    return best;
}
}

// How fast the event-stream reader turns a body into events, against the bare
// JSON parse of the same data lines that it cannot avoid.
class BenchEventStreamReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void reader();
    void bareJson();
    void readerKeepsHalfTheJsonSpeed();

private:
    Workload m_workload;
};

void BenchEventStreamReader::initTestCase()
{
    m_workload = makeWorkload();
    qInfo("%d events, %lld bytes, %.0f bytes per event", eventCount, qlonglong(m_workload.body.size()), double(m_workload.body.size()) / eventCount);
}

void BenchEventStreamReader::reader()
{
    // QBENCHMARK decides how often its body runs, so the runs are counted to turn the elapsed time
    // into a rate.
    int runs = 0;
    int events = 0;
    QElapsedTimer timer;
    timer.start();
    QBENCHMARK {
        events = readAll(m_workload.body);
        ++runs;
    }
    qInfo("reader: %.0f events/s", eventsPerSecond(timer.nsecsElapsed(), runs));
    QCOMPARE(events, eventCount);
}

void BenchEventStreamReader::bareJson()
{
    int runs = 0;
    int objects = 0;
    QElapsedTimer timer;
    timer.start();
    QBENCHMARK {
        objects = parseAll(m_workload.dataLines);
        ++runs;
    }
    qInfo("bare JSON: %.0f events/s", eventsPerSecond(timer.nsecsElapsed(), runs));
    QCOMPARE(objects, eventCount);
}

void BenchEventStreamReader::readerKeepsHalfTheJsonSpeed()
{
    const double reader = bestRate([this] { readAll(m_workload.body); });
    const double json = bestRate([this] { parseAll(m_workload.dataLines); });
    qInfo("reader %.0f events/s, bare JSON %.0f events/s, ratio %.2f", reader, json, reader / json);
    QVERIFY2(reader >= json / 2, "the reader is slower than half the bare JSON parse");
}

QTEST_GUILESS_MAIN(BenchEventStreamReader)
#include "tst_bench_eventstreamreader.moc"
