#pragma once

#include "common/clock.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class Database;
class PasswordHasher;

// Everything a demonstration needs in an empty data directory: one account
// with known credentials, one application with its sender key, and a
// handful of messages of every level, some already read.
struct DemoSeedOptions {
    QString email = QStringLiteral("demo@example.com");
    QString username = QStringLiteral("demo");
    QString password = QStringLiteral("tovana-demo-2024");
    QString displayName = QStringLiteral("演示用户");
    QString applicationName = QStringLiteral("演示应用");
    QStringList redirectUris{QStringLiteral("demoapp://callback")};
};

// Returns what was made, secrets included, as the JSON the CLI prints.
// Throws std::invalid_argument when the account already exists.
QJsonObject seedDemo(Database &database, const PasswordHasher &hasher, const DemoSeedOptions &options, const QDateTime &now);
