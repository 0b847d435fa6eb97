#pragma once

#include "api/messageevent.h"
#include "api/streamposition.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <QString>
#include <algorithm>
#include <map>
#include <optional>

// Decides, for each item of the realtime stream, whether the list takes it
// and which new messages are announced, so that each is announced exactly
// once, on its own or in a summary.
//
// With a service that numbers its events, this follows positions: the
// position handled last is where the next stream resumes (Last-Event-ID).
// A stream opens with a mark naming where it starts: the position named
// means it picks up from there, and the new messages it replays are held
// until the mark that ends the catch-up, then announced one by one, or as one
// summary when there are more than `summaryAbove` (one read or deleted
// meanwhile is no news and is left out); any other start means the
// service could not pick up, and nothing before it is announced. An event at
// or before the handled position was handled already.
//
// Without numbers this is best effort: every event goes through but an exact
// repeat of a new message (the same id and the same record), which only a
// replay can bring.
class ArrivalGate
{
public:
    static constexpr int summaryAbove = 3;
    // How many new messages are remembered to recognise an exact repeat.
    static constexpr qsizetype rememberedMessages = 2000;

    // What one item of the stream asks for.
    struct Admission {
        bool toList = false;
        QList<Message> announce; // each with a notification of its own
        QList<Message> summarised; // these together in one summary
        // The mark a stream opened with: where it starts.
        std::optional<StreamPosition> streamStart;
    };

    // Which stream an item came on: the newest, or one it replaces that is
    // still read until the new one has settled in. Only the newest one's
    // marks count; both bring events.
    enum class Source { Newest, Retiring };

    explicit ArrivalGate(std::optional<qint64> resumeAfter = std::nullopt);

    // A new stream opens, resuming from resumeFrom(); whatever a catch-up
    // held for the old one is dropped, since the new one replays it.
    void streamOpening();
    [[nodiscard]] Admission admit(const MessageEvent &event, Source source = Source::Newest);
    // The event at `id` could not be read: it is passed over, so that the
    // next stream does not stall on it again. Ends a catch-up under way.
    [[nodiscard]] Admission passOver(qint64 id);

    // What the next stream sends as Last-Event-ID; empty before any position is known.
    [[nodiscard]] QString resumeFrom() const;
    // The id of the event handled last; nothing before any is known.
    [[nodiscard]] std::optional<qint64> handledId() const;

private:
    [[nodiscard]] Admission admitMark(const StreamPosition &mark);
    [[nodiscard]] Admission admitNumbered(const MessageEvent &event, const StreamPosition &position, Source source);
    [[nodiscard]] bool handled(const StreamPosition &position) const { return m_handled && position <= *m_handled; }
    [[nodiscard]] Admission admitUnnumbered(const MessageEvent &event);
    [[nodiscard]] Admission endCatchUp();

    std::optional<StreamPosition> m_handled;
    std::optional<qint64> m_resumedFrom; // what the newest stream was asked to resume after
    bool m_awaitingStart = false;
    bool m_catchingUp = false;
    StreamPosition m_catchUpReached;
    std::map<StreamPosition, Message> m_caughtUp;
    // A fingerprint of the last record of each new message seen, by id, to
    // tell an exact repeat from an update without keeping bodies of up to
    // 64 KiB; oldest first in m_recordOrder.
    QHash<MessageId, size_t> m_records;
    QQueue<MessageId> m_recordOrder;
};
