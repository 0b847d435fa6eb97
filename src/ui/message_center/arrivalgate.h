#pragma once

#include "api/messageevent.h"

#include <QList>
#include <QQueue>
#include <QSet>
#include <QString>

// The stream's events on their way to the list, each exactly once. A
// reconnect keeps the old stream reading while the new one opens, and a
// resumed stream replays what the old one may already have brought, so the
// same event can come twice: by its stream id where the service numbers
// them, and for new messages by the message's id in any case. While the
// list reloads, events wait here, to land on the reloaded list rather than
// under it.
class ArrivalGate
{
public:
    // How many message ids are remembered to recognise a new message seen before.
    static constexpr qsizetype rememberedMessages = 2000;

    // True when the event goes on to the list now; false when it was let
    // through before or waits for release().
    [[nodiscard]] bool admit(const MessageEvent &event);
    void hold();
    // Ends the wait and hands over what came meanwhile, in order.
    [[nodiscard]] QList<MessageEvent> release();
    [[nodiscard]] bool isHolding() const { return m_holding; }

    // What a new stream sends back as Last-Event-ID; empty before the service named any.
    [[nodiscard]] QString lastEventId() const { return m_lastEventId; }

private:
    [[nodiscard]] bool seenBefore(const MessageEvent &event);

    bool m_holding = false;
    QList<MessageEvent> m_held;
    QString m_lastEventId;
    QSet<QString> m_seenMessages;
    QQueue<QString> m_seenOrder;
};
