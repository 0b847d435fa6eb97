/*
 * Builds call descriptions from the defaults, an authenticated GET that may refresh, changing only
 * what differs. The modifiers work on a temporary and move it on, so they chain directly after a
 * constructor.
 */
#include "api/servicecall.h"

ServiceCall ServiceCall::get(QString path)
{
    ServiceCall call;
    call.path = std::move(path);
    return call;
}

ServiceCall ServiceCall::post(QString path, std::optional<JsonMembers> body)
{
    ServiceCall call;
    call.method = HttpMethod::Post;
    call.path = std::move(path);
    call.body = std::move(body);
    return call;
}

ServiceCall ServiceCall::remove(QString path)
{
    ServiceCall call;
    call.method = HttpMethod::Delete;
    call.path = std::move(path);
    return call;
}

ServiceCall ServiceCall::anonymous() &&
{
    authenticated = false;
    allowRefresh = false;
    return std::move(*this);
}

ServiceCall ServiceCall::withoutRefresh() &&
{
    allowRefresh = false;
    return std::move(*this);
}
