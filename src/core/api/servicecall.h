#pragma once

#include "wire/jsonmembers.h"

#include <QString>
#include <optional>

enum class HttpMethod { Get, Post, Delete };

// One call of the service as ApiClient::request sends it. Made by its named
// constructors so that a call says what it is: ServiceCall::post(path,
// body).anonymous() rather than a row of bare flags.
struct ServiceCall {
    HttpMethod method = HttpMethod::Get;
    QString path; // appended to the base URL; may carry its own query
    std::optional<JsonMembers> body; // POST only; without one the body is "null"
    bool authenticated = true; // sends the bearer token
    bool allowRefresh = true; // a 401 refreshes the tokens once and retries

    [[nodiscard]] static ServiceCall get(QString path);
    [[nodiscard]] static ServiceCall post(QString path, std::optional<JsonMembers> body = std::nullopt);
    [[nodiscard]] static ServiceCall remove(QString path);

    // Without the bearer token, and so without the refresh on 401.
    [[nodiscard]] ServiceCall anonymous() &&;
    // A 401 is reported as it is, never repaired.
    [[nodiscard]] ServiceCall withoutRefresh() &&;
};
