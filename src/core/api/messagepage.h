#pragma once

#include "api/message.h"

#include <QList>
#include <optional>

// One page of the inbox as the service answered it.
struct MessagePage {
    QList<Message> items;
    int page = 1;
    int total = 0; // messages that match the filters
    int allTotal = 0; // every message of the account
    int unreadTotal = 0; // unread messages of the account
    // The id of the account's last event the page already shows, from a
    // service that says so: events up to it are in the page, later ones not.
    std::optional<qint64> eventPosition;
};
