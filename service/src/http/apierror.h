#pragma once

#include <QString>

// A failure that the person at the other end should read. Handlers throw it
// anywhere; the HTTP layer turns it into {"error": {"message", "code"}} with
// its status, so no handler has to build an error answer itself.
struct ApiError {
    int status = 400;
    QString code;
    QString message;

    static ApiError badRequest(const QString &message) { return {400, QStringLiteral("invalid_request"), message}; }
    static ApiError unauthorized(const QString &message) { return {401, QStringLiteral("unauthorized"), message}; }
    static ApiError notFound(const QString &message) { return {404, QStringLiteral("not_found"), message}; }
    static ApiError conflict(const QString &message) { return {409, QStringLiteral("conflict"), message}; }
    static ApiError tooMany(const QString &message) { return {429, QStringLiteral("too_many_requests"), message}; }
    static ApiError busy() { return {503, QStringLiteral("service_busy"), QStringLiteral("服务器繁忙，请稍后再试")}; }
};
