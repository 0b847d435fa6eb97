#include "common/database.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace
{

QAtomicInt connectionCounter;

// Schema version 1. Message ids come from AUTOINCREMENT so a deleted id is
// never handed out again: clients match realtime events to list entries by id.
const char *const schemaV1[] = {
    "CREATE TABLE accounts ("
    " id INTEGER PRIMARY KEY,"
    " account_number TEXT NOT NULL UNIQUE,"
    " email TEXT UNIQUE COLLATE NOCASE,"
    " username TEXT UNIQUE COLLATE NOCASE,"
    " display_name TEXT NOT NULL DEFAULT '',"
    " password_hash TEXT NOT NULL,"
    " created_at TEXT NOT NULL)",
    "CREATE TABLE sessions ("
    " id INTEGER PRIMARY KEY,"
    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " created_at INTEGER NOT NULL,"
    " revoked_at INTEGER)",
    "CREATE TABLE access_tokens ("
    " token_hash TEXT PRIMARY KEY,"
    " session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,"
    " expires_at INTEGER NOT NULL)",
    "CREATE TABLE refresh_tokens ("
    " token_hash TEXT PRIMARY KEY,"
    " session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,"
    " expires_at INTEGER NOT NULL,"
    " used_at INTEGER)",
    "CREATE TABLE applications ("
    " id INTEGER PRIMARY KEY,"
    " client_id TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " description TEXT NOT NULL DEFAULT '',"
    " sender_key_hash TEXT NOT NULL UNIQUE,"
    " created_at TEXT NOT NULL)",
    "CREATE TABLE application_redirect_uris ("
    " application_id INTEGER NOT NULL REFERENCES applications(id) ON DELETE CASCADE,"
    " uri TEXT NOT NULL,"
    " PRIMARY KEY (application_id, uri))",
    "CREATE TABLE authorization_codes ("
    " code_hash TEXT PRIMARY KEY,"
    " application_id INTEGER NOT NULL REFERENCES applications(id) ON DELETE CASCADE,"
    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " redirect_uri TEXT NOT NULL,"
    " code_challenge TEXT NOT NULL,"
    " expires_at INTEGER NOT NULL,"
    " used_at INTEGER)",
    "CREATE TABLE messages ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " application_id INTEGER REFERENCES applications(id) ON DELETE SET NULL,"
    " title TEXT NOT NULL,"
    " body TEXT NOT NULL,"
    " level TEXT NOT NULL,"
    " source_name TEXT NOT NULL,"
    " created_at TEXT NOT NULL,"
    " read_at TEXT)",
    "CREATE INDEX messages_by_account ON messages (account_id, created_at DESC, id DESC)",
    "CREATE INDEX sessions_by_account ON sessions (account_id)",
    "CREATE INDEX access_tokens_by_session ON access_tokens (session_id)",
    "CREATE INDEX refresh_tokens_by_session ON refresh_tokens (session_id)",
};

// Schema version 2: each account's recent events, for streams that resume
// where the client left off. The counter lives with the account rather than
// being the largest kept id, because every kept event may be pruned and an
// id must never be handed out twice to the same account.
const char *const schemaV2[] = {
    "ALTER TABLE accounts ADD COLUMN last_event_id INTEGER NOT NULL DEFAULT 0",
    "CREATE TABLE account_events ("
    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " event_id INTEGER NOT NULL,"
    " type TEXT NOT NULL,"
    " data TEXT NOT NULL,"
    " created_at TEXT NOT NULL,"
    " PRIMARY KEY (account_id, event_id))",
    "CREATE INDEX account_events_by_age ON account_events (account_id, created_at)",
};

} // namespace

QString Database::fileInDataDirectory(const QString &directory)
{
    constexpr QFile::Permissions ownerOnlyDirectory = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
    // The owner, group and others bits; Qt also reports what the current
    // user may do, which is beside the point here.
    const auto mode = [](const QString &file) {
        return QFileInfo(file).permissions()
            & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
               | QFile::WriteOther | QFile::ExeOther);
    };
    QDir dir(directory);
    if (!dir.exists() && !QDir().mkpath(directory))
        throw DatabaseError("cannot create the data directory " + directory.toStdString());
    // Tightened on every start, not only when created: a directory made by
    // hand or restored from a backup may be open to everyone on the machine.
    if (!QFile::setPermissions(directory, ownerOnlyDirectory) || mode(directory) != ownerOnlyDirectory)
        throw DatabaseError("cannot make the data directory " + directory.toStdString() + " private to its owner (mode 0700); is it yours?");
    const QString path = dir.absoluteFilePath(QStringLiteral("tovana.sqlite3"));
    if (!QFileInfo::exists(path)) {
        // Created here rather than by SQLite so that it is private from the
        // first byte; SQLite gives its journal files the same permissions.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw DatabaseError("cannot create " + path.toStdString());
        file.close();
    }
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(file))
            continue;
        if (!QFile::setPermissions(file, ownerOnlyFile) || mode(file) != ownerOnlyFile)
            throw DatabaseError("cannot make " + file.toStdString() + " private to its owner (mode 0600); is it yours?");
    }
    return path;
}

Database::Database(const QString &path)
    : m_connectionName(QStringLiteral("tovana-service-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const std::string reason = db.lastError().text().toStdString();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw DatabaseError("cannot open the database: " + reason);
    }
    run(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (path != inMemory())
        run(QStringLiteral("PRAGMA journal_mode = WAL"));
    migrate();
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlQuery Database::prepare(const QString &sql) const
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.prepare(sql))
        throw DatabaseError("cannot prepare statement: " + query.lastError().text().toStdString());
    return query;
}

void Database::exec(QSqlQuery &query)
{
    if (!query.exec())
        throw DatabaseError("statement failed: " + query.lastError().text().toStdString());
}

void Database::run(const QString &sql)
{
    QSqlQuery query = prepare(sql);
    exec(query);
}

void Database::migrate()
{
    QSqlQuery versionQuery = prepare(QStringLiteral("PRAGMA user_version"));
    exec(versionQuery);
    const int version = versionQuery.next() ? versionQuery.value(0).toInt() : 0;
    versionQuery.finish();
    // A data directory from an earlier release goes through the later steps
    // only; a new one through all of them.
    if (version < 1)
        upgrade(schemaV1, 1);
    if (version < 2)
        upgrade(schemaV2, 2);
}

void Database::upgrade(std::span<const char *const> statements, int version)
{
    Transaction transaction(*this);
    for (const char *statement : statements)
        run(QString::fromLatin1(statement));
    run(QStringLiteral("PRAGMA user_version = %1").arg(version));
    transaction.commit();
}

Database::Transaction::Transaction(Database &database)
    : m_db(QSqlDatabase::database(database.m_connectionName, false))
{
    if (!m_db.transaction())
        throw DatabaseError("cannot begin a transaction: " + m_db.lastError().text().toStdString());
}

Database::Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Database::Transaction::commit()
{
    if (!m_db.commit())
        throw DatabaseError("cannot commit: " + m_db.lastError().text().toStdString());
    m_done = true;
}
