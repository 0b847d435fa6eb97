#pragma once

#include "api/message.h"

#include <QList>

// One page of the inbox as the service answered it.
struct MessagePage {
    QList<Message> items;
    int page = 1;
    int total = 0; // messages that match the filters
    int allTotal = 0; // every message of the account
    int unreadTotal = 0; // unread messages of the account
};
