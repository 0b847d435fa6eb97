// An event-stream body read whole and read in pieces must give the same events,
// with the same fields in the same order, and the same error: the network cuts
// a body anywhere. A run stops at the first difference.
//
// Input: one byte n, then n bytes of split plan, then the body. Each plan byte
// gives the size of the next piece in its low seven bits (plus one); with its
// high bit set, the piece is fed without taking events, so that several pieces
// pile up before the next read. The plan repeats; without one, pieces are a
// single byte.
#include "api/eventstreamreader.h"
#include "fuzzfailure.h"

#include <QJsonDocument>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace
{
// What the reader made of a body: its events in order, then its error, if any.
struct Reading {
    QList<MessageEvent> events;
    std::optional<QString> error;
};

void take(EventStreamReader &reader, Reading &reading)
{
    while (std::optional<MessageEvent> event = reader.next()) {
        reading.events.append(std::move(*event));
    }
}

template<typename Feed>
Reading readWith(Feed feed)
{
    EventStreamReader reader;
    Reading reading;
    try {
        feed(reader, reading);
        take(reader, reading);
        reader.finish();
        take(reader, reading);
    } catch (const StreamFormatError &error) {
        reading.error = QString::fromUtf8(error.what());
    }
    return reading;
}

Reading readInPieces(QByteArrayView body, QByteArrayView plan)
{
    return readWith([&](EventStreamReader &reader, Reading &reading) {
        qsizetype step = 0;
        for (qsizetype at = 0; at < body.size();) {
            const auto entry = plan.isEmpty() ? uchar(0) : static_cast<uchar>(plan[step++ % plan.size()]);
            const qsizetype size = std::min<qsizetype>((entry & 0x7F) + 1, body.size() - at);
            reader.feed(body.sliced(at, size));
            at += size;
            if ((entry & 0x80) == 0) {
                take(reader, reading);
            }
        }
    });
}

QString shown(const Reading &reading)
{
    QStringList lines;
    for (const MessageEvent &event : reading.events) {
        lines.append(event.type + u' ' + QString::fromUtf8(QJsonDocument(event.message.record()).toJson(QJsonDocument::Compact)));
    }
    lines.append(u"error: "_s + reading.error.value_or(u"none"_s));
    return lines.join(u'\n');
}

bool same(const Reading &a, const Reading &b)
{
    if (a.error != b.error || a.events.size() != b.events.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.events.size(); ++i) {
        if (a.events[i].type != b.events[i].type || a.events[i].message != b.events[i].message) {
            return false;
        }
    }
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    if (input.isEmpty()) {
        return 0;
    }
    const qsizetype planSize = std::min<qsizetype>(static_cast<uchar>(input[0]), input.size() - 1);
    const QByteArrayView plan = input.sliced(1, planSize);
    const QByteArrayView body = input.sliced(1 + planSize);

    const Reading whole = readWith([&](EventStreamReader &reader, Reading &) { reader.feed(body); });
    const Reading pieces = readInPieces(body, plan);
    if (!same(whole, pieces)) {
        failFuzzCheck(u"the body read whole gave\n%1\nand read in pieces gave\n%2"_s.arg(shown(whole), shown(pieces)));
    }
    return 0;
}
