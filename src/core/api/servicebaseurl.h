#pragma once

#include <QString>
#include <QUrl>

// The service origin this process talks to: the build's default, or
// TOVANA_API_BASE_URL when set. Only HTTPS is accepted, and plain HTTP to a
// loopback address for a service running on this machine.
struct ServiceBaseUrl {
    QUrl url; // empty when refused
    QString problem; // why it was refused

    [[nodiscard]] static ServiceBaseUrl resolve(const QString &configured);
    [[nodiscard]] static ServiceBaseUrl fromEnvironment();
};
