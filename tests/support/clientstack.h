#pragma once

#include "api/apiclient.h"
#include "awaittask.h"
#include "fakeplatform.h"
#include "session/session.h"

#include <QUrl>
#include <memory>

// The client below its screens, as start-up makes it: the keyring, the
// preferences and the clock in memory, the session loaded from them and a
// service client. Every test that talks to a service as the client does
// starts from this.
struct ClientStack {
    MemoryCredentialStore store;
    MemoryPreferencesStore preferences;
    FakeClock clock;
    std::unique_ptr<Session> session;
    std::unique_ptr<ApiClient> api;

    // Loads the session from what the store holds now and points the client at `baseUrl`.
    void open(const QUrl &baseUrl)
    {
        session = awaitTask(Session::load(&store, &preferences, &clock));
        api = std::make_unique<ApiClient>(session.get(), baseUrl);
    }
};
