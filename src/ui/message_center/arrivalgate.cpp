#include "message_center/arrivalgate.h"

#include <QJsonValue>

ArrivalGate::ArrivalGate(std::optional<qint64> resumeAfter)
{
    if (resumeAfter) {
        m_handled = StreamPosition::after(*resumeAfter);
    }
}

void ArrivalGate::streamOpening()
{
    m_resumedFrom = handledId();
    m_awaitingStart = true;
    m_catchingUp = false;
    m_caughtUp.clear();
}

ArrivalGate::Admission ArrivalGate::admit(const MessageEvent &event, Source source)
{
    const std::optional<StreamPosition> position = StreamPosition::of(event);
    if (event.kind() == MessageEvent::Kind::Position) {
        return position && source == Source::Newest ? admitMark(*position) : Admission();
    }
    return position ? admitNumbered(event, *position, source) : admitUnnumbered(event);
}

ArrivalGate::Admission ArrivalGate::admitMark(const StreamPosition &mark)
{
    if (std::exchange(m_awaitingStart, false)) {
        Admission admission;
        admission.streamStart = mark;
        // Picked up where asked (a mark stands after every event of its id).
        if (m_resumedFrom && mark.id == *m_resumedFrom) {
            m_catchingUp = true;
            m_catchUpReached = mark;
        } else {
            // Started elsewhere: what came before it is not announced now.
            // The service may also have begun its numbering anew.
            m_handled = mark;
        }
        return admission;
    }
    if (m_catchingUp) {
        m_catchUpReached = std::max(m_catchUpReached, mark);
        return endCatchUp();
    }
    if (!handled(mark)) {
        m_handled = mark;
    }
    return {};
}

ArrivalGate::Admission ArrivalGate::admitNumbered(const MessageEvent &event, const StreamPosition &position, Source source)
{
    Admission admission;
    admission.toList = true;
    if (source == Source::Newest) {
        // A service that numbers its events but marks no start starts here.
        m_awaitingStart = false;
    }
    if (handled(position)) {
        return admission;
    }
    if (m_catchingUp) {
        // The old stream may bring some of them too: held once, by position.
        if (source == Source::Newest) {
            m_catchUpReached = std::max(m_catchUpReached, position);
        }
        if (event.kind() == MessageEvent::Kind::Created) {
            m_caughtUp.emplace(position, event.message);
        } else if (event.kind() == MessageEvent::Kind::Read || event.kind() == MessageEvent::Kind::Deleted) {
            // Seen or gone before it could be announced: it is no news.
            std::erase_if(m_caughtUp, [&](const auto &held) { return held.second.identity() == event.message.identity(); });
        }
        return admission;
    }
    m_handled = position;
    if (event.kind() == MessageEvent::Kind::Created) {
        admission.announce.append(event.message);
    }
    return admission;
}

ArrivalGate::Admission ArrivalGate::admitUnnumbered(const MessageEvent &event)
{
    Admission admission;
    if (event.kind() != MessageEvent::Kind::Created) {
        // A read or a deletion applied twice changes nothing the second time.
        admission.toList = true;
        return admission;
    }
    const MessageId &id = event.message.identity();
    if (id.isValid()) {
        const size_t fingerprint = qHash(event.message.record());
        const auto known = m_records.constFind(id);
        if (known != m_records.cend() && *known == fingerprint) {
            return admission;
        }
        if (known == m_records.cend()) {
            m_recordOrder.enqueue(id);
            if (m_recordOrder.size() > rememberedMessages) {
                m_records.remove(m_recordOrder.dequeue());
            }
        }
        m_records.insert(id, fingerprint);
    }
    admission.toList = true;
    admission.announce.append(event.message);
    return admission;
}

ArrivalGate::Admission ArrivalGate::endCatchUp()
{
    Admission admission;
    m_catchingUp = false;
    StreamPosition reached = m_catchUpReached;
    if (!m_caughtUp.empty()) {
        reached = std::max(reached, m_caughtUp.rbegin()->first);
    }
    if (!handled(reached)) {
        m_handled = reached;
    }
    QList<Message> &told = m_caughtUp.size() > summaryAbove ? admission.summarised : admission.announce;
    for (const auto &[position, message] : m_caughtUp) {
        told.append(message);
    }
    m_caughtUp.clear();
    return admission;
}

ArrivalGate::Admission ArrivalGate::passOver(qint64 id)
{
    // What a catch-up held so far is announced now: the next stream resumes
    // past it.
    Admission admission = m_catchingUp ? endCatchUp() : Admission();
    const StreamPosition past = StreamPosition::after(id);
    if (!m_handled || past > *m_handled) {
        m_handled = past;
    }
    return admission;
}

QString ArrivalGate::resumeFrom() const
{
    return m_handled ? QString::number(m_handled->id) : QString();
}

std::optional<qint64> ArrivalGate::handledId() const
{
    return m_handled ? std::optional(m_handled->id) : std::nullopt;
}
