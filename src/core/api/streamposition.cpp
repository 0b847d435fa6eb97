/*
 * Turns events and pages into comparable places in the event history, or nothing where no numeric
 * id is given.
 */
#include "api/streamposition.h"

std::optional<StreamPosition> StreamPosition::of(const MessageEvent &event)
{
    const std::optional<qint64> id = parseId(event.streamId);
    if (!id) {
        return std::nullopt;
    }
    if (event.kind() == MessageEvent::Kind::Position) {
        return after(*id);
    }
    return StreamPosition{*id, event.part};
}

std::optional<StreamPosition> StreamPosition::of(const MessagePage &page)
{
    return page.eventPosition ? std::optional(after(*page.eventPosition)) : std::nullopt;
}

std::optional<qint64> StreamPosition::parseId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    // Comparing with the number written back refuses spellings that toLongLong accepts, such as
    // "+5" or "007".
    if (!ok || id < 0 || text != QString::number(id)) {
        return std::nullopt;
    }
    return id;
}
