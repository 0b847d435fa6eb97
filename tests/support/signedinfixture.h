#pragma once

#include "api/apiclient.h"
#include "awaittask.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "session/session.h"

// A session signed in with the pair A1/R1 and a client of the fake service.
struct SignedInFixture {
    MemoryCredentialStore store;
    MemoryPreferencesStore preferences;
    FakeClock clock;
    FakeService service;
    std::unique_ptr<Session> session;
    std::unique_ptr<ApiClient> api;

    explicit SignedInFixture(bool signedIn = true)
    {
        if (signedIn) {
            store.entries = {{QStringLiteral("access_token"), QStringLiteral("A1")}, {QStringLiteral("refresh_token"), QStringLiteral("R1")}};
        }
        session = awaitTask(Session::load(&store, &preferences, &clock));
        api = std::make_unique<ApiClient>(session.get(), service.baseUrl());
    }
};
