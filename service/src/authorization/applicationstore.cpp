/*
 * Registers applications and looks them up by client id or sender key. create checks and
 * normalises the input, makes the credentials and writes the rows in one transaction; findBy
 * rebuilds an Application from those rows. Redirect URIs are stored in normalised form, which
 * allowsRedirect relies on when it compares. Of the sender key just a hash is stored, so a lookup
 * hashes the given key first.
 */
#include "authorization/applicationstore.h"

#include "authorization/redirecturi.h"
#include "common/clock.h"
#include "common/database.h"
#include "common/securerandom.h"

#include <QJsonArray>
#include <QVariant>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Brings the URI into the form create stored, then looks for an exact match in the list. A URI
// that cannot be normalised is refused.
bool Application::allowsRedirect(const QString &redirectUri) const
{
    const std::optional<QString> normalised = RedirectUri::normalise(redirectUri);
    return normalised && redirectUris.contains(*normalised);
}

QJsonObject Application::toPublicJson() const
{
    return {
        {u"client_id"_s, clientId},
        {u"name"_s, name},
        {u"description"_s, description},
    };
}

ApplicationStore::ApplicationStore(Database &database)
    : m_db(database)
{
}

CreatedApplication ApplicationStore::create(const QString &name, const QString &description, const QStringList &redirectUris, const QDateTime &now)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        throw std::invalid_argument("the application needs a name");
    if (trimmedName.size() > 100)
        throw std::invalid_argument("the name is longer than 100 characters");
    // Measured before the trim further down, so surrounding spaces count here, unlike for the
    // name.
    if (description.size() > 500)
        throw std::invalid_argument("the description is longer than 500 characters");
    if (redirectUris.isEmpty())
        throw std::invalid_argument("the application needs at least one redirect URI");
    QStringList normalised;
    for (const QString &uri : redirectUris) {
        const std::optional<QString> form = RedirectUri::normalise(uri);
        if (!form)
            throw std::invalid_argument("not an absolute URI without fragment: " + uri.toStdString());
        // Two spellings with the same normalised form are kept once, at the place of the first.
        if (!normalised.contains(*form))
            normalised.append(*form);
    }

    CreatedApplication created;
    created.senderKey = u"tsk_"_s + SecureRandom::token();
    Application &app = created.application;
    app.clientId = u"app_"_s + SecureRandom::hex(12);
    app.name = trimmedName;
    app.description = description.trimmed();
    app.redirectUris = normalised;
    // Goes through the text form that is stored below, so the returned time equals what findBy
    // later reads back.
    app.createdAt = QDateTime::fromString(isoUtc(now), Qt::ISODateWithMs);

    Database::Transaction transaction(m_db);
    QSqlQuery insert = m_db.prepare(u"INSERT INTO applications (client_id, name, description, sender_key_hash, created_at) VALUES (?, ?, ?, ?, ?)"_s);
    insert.addBindValue(app.clientId);
    insert.addBindValue(app.name);
    insert.addBindValue(Database::text(app.description));
    insert.addBindValue(SecureRandom::tokenHash(created.senderKey));
    insert.addBindValue(isoUtc(now));
    Database::exec(insert);
    // The URI rows refer to this id, so the application row has to be inserted first.
    app.id = insert.lastInsertId().toLongLong();
    for (const QString &uri : std::as_const(normalised)) {
        QSqlQuery addUri = m_db.prepare(u"INSERT INTO application_redirect_uris (application_id, uri) VALUES (?, ?)"_s);
        addUri.addBindValue(app.id);
        addUri.addBindValue(uri);
        Database::exec(addUri);
    }
    transaction.commit();
    return created;
}

// SQL placeholders stand for values, not for column names, so the column is joined into the text
// while the value is bound. An empty value finds nothing and runs no query.
std::optional<Application> ApplicationStore::findBy(const QString &column, const QString &value) const
{
    if (value.isEmpty())
        return std::nullopt;
    // `column` is one of the fixed names below, never input.
    QSqlQuery query = m_db.prepare(u"SELECT id, client_id, name, description, created_at FROM applications WHERE "_s + column + u" = ?"_s);
    query.addBindValue(value);
    Database::exec(query);
    if (!query.next())
        return std::nullopt;
    Application app;
    app.id = query.value(0).toLongLong();
    app.clientId = query.value(1).toString();
    app.name = query.value(2).toString();
    app.description = query.value(3).toString();
    app.createdAt = QDateTime::fromString(query.value(4).toString(), Qt::ISODateWithMs);
    query.finish();

    // Ordering by rowid gives the URIs back in the order create inserted them.
    QSqlQuery uris = m_db.prepare(u"SELECT uri FROM application_redirect_uris WHERE application_id = ? ORDER BY rowid"_s);
    uris.addBindValue(app.id);
    Database::exec(uris);
    while (uris.next())
        app.redirectUris.append(uris.value(0).toString());
    return app;
}

std::optional<Application> ApplicationStore::findByClientId(const QString &clientId) const
{
    return findBy(u"client_id"_s, clientId);
}

std::optional<Application> ApplicationStore::findBySenderKey(const QString &senderKey) const
{
    // findBy receives the hash and not the key, so its own test for an empty value cannot catch an
    // empty key.
    if (senderKey.isEmpty())
        return std::nullopt;
    return findBy(u"sender_key_hash"_s, SecureRandom::tokenHash(senderKey));
}
