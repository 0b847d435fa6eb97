#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <span>
#include <stdexcept>

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One SQLite connection with the service's schema. Each instance has its own
// connection name, so tests can hold several in-memory databases at once.
// Every statement goes through prepare() with bound values; there is no way
// here to run text that was assembled from input.
class Database
{
public:
    static QString inMemory() { return QStringLiteral(":memory:"); }
    // The file inside a data directory; the directory is created (owner-only)
    // when missing.
    [[nodiscard]] static QString fileInDataDirectory(const QString &directory);

    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    [[nodiscard]] QSqlQuery prepare(const QString &sql) const;
    // Executes a prepared query; throws DatabaseError on failure.
    static void exec(QSqlQuery &query);
    // QtSql binds a null QString as SQL NULL; a NOT NULL text column wants
    // the empty text instead.
    [[nodiscard]] static QString text(const QString &value) { return value.isNull() ? QStringLiteral("") : value; }

    // A unit of work that rolls back unless commit() was reached.
    class Transaction
    {
    public:
        explicit Transaction(Database &database);
        ~Transaction();
        void commit();

    private:
        QSqlDatabase m_db;
        bool m_done = false;
    };

private:
    void migrate();
    void upgrade(std::span<const char *const> statements, int version);
    void run(const QString &sql);

    QString m_connectionName;
};
