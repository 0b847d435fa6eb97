#include "message_center/arrivalgate.h"

#include <QJsonValue>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace
{
// Stream ids as the service writes them: decimal, growing with each event.
std::optional<qint64> streamNumber(const QString &id)
{
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}
}

bool ArrivalGate::admit(const MessageEvent &event)
{
    if (seenBefore(event)) {
        return false;
    }
    if (m_holding) {
        m_held.append(event);
        return false;
    }
    return true;
}

bool ArrivalGate::seenBefore(const MessageEvent &event)
{
    if (!event.streamId.isEmpty()) {
        const std::optional<qint64> number = streamNumber(event.streamId);
        const std::optional<qint64> last = streamNumber(m_lastEventId);
        if (number && last && *number <= *last) {
            return true;
        }
        m_lastEventId = event.streamId;
    }
    if (event.kind() != MessageEvent::Kind::Created) {
        // Applying a read or a deletion twice changes nothing the second time.
        return false;
    }
    const QJsonValue idValue = event.message.identity();
    const QString id = idValue.isDouble() ? QString::number(idValue.toInteger()) : idValue.toString();
    if (id.isEmpty()) {
        return false;
    }
    if (m_seenMessages.contains(id)) {
        return true;
    }
    m_seenMessages.insert(id);
    m_seenOrder.enqueue(id);
    if (m_seenOrder.size() > rememberedMessages) {
        m_seenMessages.remove(m_seenOrder.dequeue());
    }
    return false;
}

void ArrivalGate::hold()
{
    m_holding = true;
}

QList<MessageEvent> ArrivalGate::release()
{
    m_holding = false;
    return std::exchange(m_held, {});
}
