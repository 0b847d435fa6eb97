#pragma once

#include <QLoggingCategory>

// One category per area of the client. All are quiet below warnings by
// default; QT_LOGGING_RULES="tovana.*=true" shows everything. No line
// ever carries a token, a password, an authorization code or a verifier.
Q_DECLARE_LOGGING_CATEGORY(lcTasks) // tovana.tasks: background operations that failed
Q_DECLARE_LOGGING_CATEGORY(lcSession) // tovana.session: the keyring, migration, daily renewal
Q_DECLARE_LOGGING_CATEGORY(lcApi) // tovana.api: service calls, the token refresh and the message stream
Q_DECLARE_LOGGING_CATEGORY(lcLinks) // tovana.links: incoming links, activation tokens, opening URIs, the scheme's registration
Q_DECLARE_LOGGING_CATEGORY(lcUi) // tovana.ui: screens, what the person started on them, the live message stream
Q_DECLARE_LOGGING_CATEGORY(lcShell) // tovana.shell: the window, the tray icon, quitting, wake-ups and the network
Q_DECLARE_LOGGING_CATEGORY(lcNotifications) // tovana.notifications: the system's notification service
