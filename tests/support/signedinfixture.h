#pragma once

#include "clientstack.h"
#include "fakeservice.h"

// A session signed in with the pair A1/R1 and a client of the fake service.
struct SignedInFixture : ClientStack {
    FakeService service;

    explicit SignedInFixture(bool signedIn = true)
    {
        if (signedIn) {
            store.entries = {{QStringLiteral("access_token"), QStringLiteral("A1")}, {QStringLiteral("refresh_token"), QStringLiteral("R1")}};
        }
        open(service.baseUrl());
    }
};
