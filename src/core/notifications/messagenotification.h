#pragma once

#include "api/message.h"

#include <QString>

// How a message reads as a desktop notification: the sender as sent (not
// trimmed) or "鸣啾啾", the title or "收到新消息", the body or nothing, and a
// key naming the message among the client's notifications: the id, or the
// sender and title joined by ":".
namespace MessageNotification
{
[[nodiscard]] QString sender(const Message &message);
[[nodiscard]] QString title(const Message &message);
[[nodiscard]] QString key(const Message &message);
// The first of "source_name", "title", "id", "body" that is there but not a
// text, "" when none is: a notification is not raised for such a message.
[[nodiscard]] QString malformation(const Message &message);
}
