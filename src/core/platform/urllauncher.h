#pragma once

#include <QCoroTask>
#include <QUrl>

// Opens a URI with the handler the system has for its scheme, outside the client.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    virtual QCoro::Task<bool> open(QUrl uri) = 0;
};
