#pragma once

#include <QString>
#include <QUrl>

// The answer to a quick-account request: where to return, and which account.
struct QuickAccountResult {
    QUrl redirectTo;
    QString account;
    bool created = false; // a new account was made, rather than an existing one verified
};
