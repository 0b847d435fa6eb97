/*
 * Asks the launcher to open the URI and turns any exception into false.
 */
#include "authorization/openexternaluri.h"

#include "platform/urllauncher.h"

QCoro::Task<bool> openExternalUri(UrlLauncher *launcher, QUrl uri)
{
    try {
        co_return co_await launcher->open(uri);
    } catch (...) {
        co_return false;
    }
}
