#pragma once

#include "api/messageevent.h"
#include "api/messagepage.h"

#include <QString>
#include <compare>
#include <limits>
#include <optional>

// A place in the account's history of events, as a service that numbers its
// events with whole numbers names it: the id of an event and, since one id
// may carry several events, which of them. A first page read "as of" an id,
// and a mark, stand after every event under it.
struct StreamPosition {
    qint64 id = 0;
    int part = std::numeric_limits<int>::max();

    auto operator<=>(const StreamPosition &) const = default;

    [[nodiscard]] static StreamPosition after(qint64 id) { return {id, std::numeric_limits<int>::max()}; }
    // The event's place, or nothing when its stream id is not a whole number.
    [[nodiscard]] static std::optional<StreamPosition> of(const MessageEvent &event);
    // Where a page was read, from a service that says so.
    [[nodiscard]] static std::optional<StreamPosition> of(const MessagePage &page);
    // A whole number written plainly, as the service writes ids; nothing otherwise.
    [[nodiscard]] static std::optional<qint64> parseId(const QString &text);
};
