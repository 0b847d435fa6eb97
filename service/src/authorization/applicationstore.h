#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

struct Application {
    qint64 id = 0;
    QString clientId;
    QString name;
    QString description;
    QStringList redirectUris; // normalised
    QDateTime createdAt;

    // Exact match after normalisation; see RedirectUri.
    [[nodiscard]] bool allowsRedirect(const QString &redirectUri) const;
    // What a consent screen may show to anybody who knows the client id.
    [[nodiscard]] QJsonObject toPublicJson() const;
};

struct CreatedApplication {
    Application application;
    QString senderKey; // shown once; only its hash is stored
};

// External applications: who they are, where a person may be sent back to,
// and the secret key with which they send notifications.
class ApplicationStore
{
public:
    explicit ApplicationStore(Database &database);

    // Throws std::invalid_argument with a reason for the operator when the
    // name, description or a redirect URI is not acceptable.
    CreatedApplication create(const QString &name, const QString &description, const QStringList &redirectUris, const QDateTime &now);

    [[nodiscard]] std::optional<Application> findByClientId(const QString &clientId) const;
    [[nodiscard]] std::optional<Application> findBySenderKey(const QString &senderKey) const;

private:
    [[nodiscard]] std::optional<Application> findBy(const QString &column, const QString &value) const;

    Database &m_db;
};
