/*
 * Asks the running client to quit, then removes the stored session; a refusal to quit turns the
 * result false but does not stop the removal.
 */
#include "session/uninstallpreparation.h"

#include "logging/logcategories.h"
#include "platform/localsocketlinkreceiver.h"
#include "platform/storageerror.h"
#include "session/session.h"

QCoro::Task<bool> prepareForUninstall(QString serverName, SecureCredentialStore *store, PreferencesStore *preferences, const Clock *clock)
{
    bool prepared = true;
    if (LocalSocketLinkReceiver::askToQuit(serverName) == LocalSocketLinkReceiver::HandOver::Refused) {
        qCWarning(lcSession) << "the running client did not end";
        prepared = false;
    }
    try {
        // load() may first move a pair from the preferences into the secure store; clear() then
        // empties both.
        const std::unique_ptr<Session> session = co_await Session::load(store, preferences, clock);
        co_await session->clear();
    } catch (const StorageError &error) {
        qCWarning(lcSession) << "the stored sign-in cannot be removed:" << error.what();
        prepared = false;
    }
    co_return prepared;
}
