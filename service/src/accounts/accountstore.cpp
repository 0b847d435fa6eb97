/*
 * Looks up and creates rows of the accounts table and turns an account into its JSON profile. The
 * lookups share one query and give nullopt when no row matches. Creation checks the e-mail and
 * user name, draws a random account number and, if the insert fails, repeats the lookups to learn
 * which value clashed. A taken e-mail or user name comes back as a CreateError; other insert
 * failures and running out of attempts throw DatabaseError.
 */
#include "accounts/accountstore.h"

#include "common/clock.h"
#include "common/database.h"
#include "common/securerandom.h"

#include <QSqlError>
#include <QVariant>

using namespace Qt::StringLiterals;

// Empty optional fields go out as JSON null, not as empty strings. The row id and the password
// hash stay out of the profile.
QJsonObject Account::toProfileJson() const
{
    return {
        {u"account"_s, accountNumber},
        {u"display_name"_s, displayName.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(displayName)},
        {u"email"_s, email.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(email)},
        {u"username"_s, username.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(username)},
        {u"created_at"_s, isoUtc(createdAt)},
    };
}

AccountStore::AccountStore(Database &database)
    : m_db(database)
{
}

std::optional<Account> AccountStore::findBy(const QString &column, const QString &value) const
{
    // `column` is one of the fixed names below, never input.
    QSqlQuery query = m_db.prepare(u"SELECT id, account_number, email, username, display_name, password_hash, created_at "
                                   "FROM accounts WHERE "_s
                                   + column + u" = ?"_s);
    query.addBindValue(value);
    Database::exec(query);
    if (!query.next())
        return std::nullopt;
    Account account;
    // The positions follow the SELECT list above; a column added in its middle shifts every index
    // after it.
    account.id = query.value(0).toLongLong();
    account.accountNumber = query.value(1).toString();
    // A NULL e-mail or user name reads back as an empty string, the mark of a missing one
    // throughout this class.
    account.email = query.value(2).toString();
    account.username = query.value(3).toString();
    account.displayName = query.value(4).toString();
    account.passwordHash = query.value(5).toString();
    account.createdAt = QDateTime::fromString(query.value(6).toString(), Qt::ISODateWithMs);
    return account;
}

std::optional<Account> AccountStore::findById(qint64 id) const
{
    return findBy(u"id"_s, QString::number(id));
}

std::optional<Account> AccountStore::findByEmail(const QString &email) const
{
    // Empty means the account has no e-mail, so it matches nobody; create() relies on this to
    // accept accounts without one.
    if (email.isEmpty())
        return std::nullopt;
    return findBy(u"email"_s, email);
}

std::optional<Account> AccountStore::findByUsername(const QString &username) const
{
    if (username.isEmpty())
        return std::nullopt;
    return findBy(u"username"_s, username);
}

std::optional<Account> AccountStore::findByAccountNumber(const QString &number) const
{
    if (number.isEmpty())
        return std::nullopt;
    return findBy(u"account_number"_s, number);
}

std::optional<Account> AccountStore::findByLogin(const QString &identifier) const
{
    return identifier.contains(u'@') ? findByEmail(identifier) : findByUsername(identifier);
}

std::optional<Account> AccountStore::create(const QString &email, const QString &username, const QString &displayName, const QString &passwordHash,
                                            const QDateTime &now, CreateError *error)
{
    if (error)
        *error = CreateError::None;
    // Checked first, so when both values are taken the e-mail is the one reported.
    if (findByEmail(email)) {
        if (error)
            *error = CreateError::EmailTaken;
        return std::nullopt;
    }
    if (findByUsername(username)) {
        if (error)
            *error = CreateError::UsernameTaken;
        return std::nullopt;
    }

    // Nine thousand million numbers make a collision rare; the UNIQUE
    // constraint catches the rare one and another number is drawn.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString number = SecureRandom::digits(10);
        if (findByAccountNumber(number))
            continue;
        QSqlQuery insert = m_db.prepare(u"INSERT INTO accounts (account_number, email, username, display_name, password_hash, created_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"_s);
        insert.addBindValue(number);
        // Stored as NULL because NULLs do not clash under a UNIQUE constraint, while a second
        // empty string would.
        insert.addBindValue(email.isEmpty() ? QVariant() : QVariant(email));
        insert.addBindValue(username.isEmpty() ? QVariant() : QVariant(username));
        insert.addBindValue(Database::text(displayName));
        insert.addBindValue(passwordHash);
        insert.addBindValue(isoUtc(now));
        if (!insert.exec()) {
            // Lost a race for the e-mail or user name with another process on
            // the same file; report it like the checks above.
            if (findByEmail(email)) {
                if (error)
                    *error = CreateError::EmailTaken;
                return std::nullopt;
            }
            if (findByUsername(username)) {
                if (error)
                    *error = CreateError::UsernameTaken;
                return std::nullopt;
            }
            if (findByAccountNumber(number))
                continue;
            // None of the three values clashes, so drawing another number would not help.
            throw DatabaseError("cannot create the account: " + insert.lastError().text().toStdString());
        }
        // Read back from the table, so the caller gets the new id and the values as stored.
        return findById(insert.lastInsertId().toLongLong());
    }
    throw DatabaseError("no free account number was found");
}
