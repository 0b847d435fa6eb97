#pragma once

#include <QString>

// Which page of the inbox to fetch, and through which filters. Empty texts
// filter nothing; the search and source texts are trimmed when sent, the
// level is sent as it stands.
struct MessageQuery {
    // Messages per page, the same for every page.
    static constexpr int pageSize = 20;

    QString level = {};
    QString search = {};
    QString source = {};
    bool unreadOnly = false;
    int page = 1;
};
