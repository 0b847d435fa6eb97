#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class Database;

struct Account {
    qint64 id = 0;
    QString accountNumber;
    QString email; // empty when the account has none
    QString username; // empty when the account has none
    QString displayName;
    QString passwordHash;
    QDateTime createdAt;

    // The profile record the client shows.
    [[nodiscard]] QJsonObject toProfileJson() const;
};

// People and their ten-digit account numbers. An account is found by e-mail or
// by user name, both compared without regard to case, so "Demo" and "demo"
// cannot become two different people.
class AccountStore
{
public:
    enum class CreateError { None, EmailTaken, UsernameTaken };

    explicit AccountStore(Database &database);

    [[nodiscard]] std::optional<Account> findById(qint64 id) const;
    [[nodiscard]] std::optional<Account> findByEmail(const QString &email) const;
    [[nodiscard]] std::optional<Account> findByUsername(const QString &username) const;
    [[nodiscard]] std::optional<Account> findByAccountNumber(const QString &number) const;
    // An identifier with "@" is an e-mail address, any other a user name; the
    // user-name pattern has no "@", so the two never overlap.
    [[nodiscard]] std::optional<Account> findByLogin(const QString &identifier) const;

    // Creates the account with a fresh random account number. Returns the new
    // account, or nothing with `error` set when the e-mail or user name is
    // already held.
    std::optional<Account> create(const QString &email, const QString &username, const QString &displayName, const QString &passwordHash, const QDateTime &now,
                                  CreateError *error);

private:
    [[nodiscard]] std::optional<Account> findBy(const QString &column, const QString &value) const;

    Database &m_db;
};
