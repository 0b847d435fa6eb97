#pragma once

#include <QCoroTask>
#include <QString>

class Clock;
class PreferencesStore;
class SecureCredentialStore;

// What the uninstaller asks of `tovana --uninstall` before it removes the
// files: the client listening on `serverName` ends (its files are in use
// while it runs), and the sign-in kept in the system's secret store is
// removed, since nothing would ever use or delete it again. True when both
// are done; no client running counts as ended. Each failure is logged.
QCoro::Task<bool> prepareForUninstall(QString serverName, SecureCredentialStore *store, PreferencesStore *preferences, const Clock *clock);
