/*
 * Exercises an event log against a real database, with a clock that moves only when a test moves
 * it. The tests build a Fixture, add accounts, append events, shift the clock, then compare the
 * rows left in account_events with what the log says about positions and resuming. The last test
 * works on a file instead: it creates data, strips the schema back over a separate connection, and
 * opens the file twice more.
 */
#include "accounts/accountstore.h"
#include "common/database.h"
#include "events/eventlog.h"
#include "messages/messagestore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// The log under resumable streams, as it sits in the database: how much it
// keeps, the ids it hands out, and a database from before it existed.
class EventLogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writingKeepsTheAccountWithinTheWindow_data();
    void writingKeepsTheAccountWithinTheWindow();
    void purgeDropsExpiredEventsOfEveryAccount();
    void idsAreNeverHandedOutTwice();
    void databaseFromBeforeTheLogIsUpgraded();
};

namespace
{

// Member order matters: members are initialised as declared, so now exists before the log's clock
// lambda copies it, and the database before the log built on it.
struct Fixture {
    explicit Fixture(EventLog::Window window, const QString &path = Database::inMemory())
        : database(path)
        , log(database, window, [now = now] { return *now; })
    {
    }

    // The result of create is dereferenced unchecked, so pass an address that is not yet in this
    // database.
    qint64 addAccount(const QString &email)
    {
        AccountStore accounts(database);
        return accounts.create(email, QString(), u"测试"_s, u"hash"_s, *now, nullptr)->id;
    }

    // Counts rows in the table itself, so a check does not lean on the log's own reading. Gives -1
    // when no row comes back, which no expected count equals.
    qint64 kept(qint64 accountId)
    {
        QSqlQuery count = database.prepare(u"SELECT COUNT(*) FROM account_events WHERE account_id = ?"_s);
        count.addBindValue(accountId);
        Database::exec(count);
        return count.next() ? count.value(0).toLongLong() : -1;
    }

    void advanceMinutes(int minutes) { *now = now->addSecs(minutes * 60); }

    // Shared with the log's clock lambda, so a changed time is seen the next time the log asks.
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    Database database;
    EventLog log;
};

} // namespace

void EventLogTest::writingKeepsTheAccountWithinTheWindow_data()
{
    QTest::addColumn<int>("windowEvents");
    QTest::addColumn<int>("windowHours");
    QTest::addColumn<int>("minutesApart");
    QTest::addColumn<int>("kept");
    // Five events each time.
    QTest::addRow("by count") << 3 << 24 << 1 << 3;
    // Events are written at minutes 0, 20, 40, 60 and 80. At the last write their ages are 80, 60,
    // 40, 20 and 0, and four stay: an event exactly one hour old is still inside.
    QTest::addRow("by age") << 1000 << 1 << 20 << 4; // 20 to 80 minutes
    QTest::addRow("both inside") << 1000 << 24 << 20 << 5;
}

void EventLogTest::writingKeepsTheAccountWithinTheWindow()
{
    QFETCH(int, windowEvents);
    QFETCH(int, windowHours);
    QFETCH(int, minutesApart);
    QFETCH(int, kept);
    Fixture fixture({windowEvents, std::chrono::hours(windowHours)});
    const qint64 account = fixture.addAccount(u"a@example.com"_s);
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            fixture.advanceMinutes(minutesApart);
        fixture.log.append(account, u"message.created"_s, {{u"n"_s, i}});
    }
    // The test never calls purgeExpired, so the trimming has to come from append.
    QCOMPARE(fixture.kept(account), kept);
}

void EventLogTest::purgeDropsExpiredEventsOfEveryAccount()
{
    Fixture fixture({1000, std::chrono::hours(1)});
    const qint64 quiet = fixture.addAccount(u"quiet@example.com"_s);
    const qint64 busy = fixture.addAccount(u"busy@example.com"_s);
    fixture.log.append(quiet, u"message.created"_s, {});
    fixture.log.append(busy, u"message.created"_s, {});
    fixture.advanceMinutes(50);
    // At minute 50 the first events are still within the hour. At minute 70 they are out, while
    // this one is 20 minutes old.
    const LoggedEvent recent = fixture.log.append(busy, u"message.read"_s, {});
    fixture.advanceMinutes(20);
    // Nothing written since the quiet account's event aged out.
    QCOMPARE(fixture.kept(quiet), 1);

    fixture.log.purgeExpired();
    QCOMPARE(fixture.kept(quiet), 0);
    QCOMPARE(fixture.kept(busy), 1);
    // The busy account picks up after its first event; the quiet one, whose
    // only event went, only from where it stands.
    QVERIFY(fixture.log.canResumeAfter(busy, recent.id - 1));
    // No row is left, yet the position is still 1, so it cannot be worked out from the kept
    // events.
    QCOMPARE(fixture.log.position(quiet), 1);
    QVERIFY(fixture.log.canResumeAfter(quiet, 1));
    // Resuming after 0 would need event 1, which is gone; resuming after 1 misses nothing.
    QVERIFY(!fixture.log.canResumeAfter(quiet, 0));
}

void EventLogTest::idsAreNeverHandedOutTwice()
{
    // With room for two events, the third append pushes out the first, so ids are compared while
    // rows are already going.
    Fixture fixture({2, std::chrono::hours(1)});
    const qint64 account = fixture.addAccount(u"a@example.com"_s);
    qint64 last = 0;
    for (int i = 0; i < 3; ++i) {
        const qint64 id = fixture.log.append(account, u"message.created"_s, {}).id;
        QVERIFY2(id > last, qPrintable(u"%1 after %2"_s.arg(id).arg(last)));
        last = id;
    }
    // With every event of the account gone, the next still counts on.
    fixture.advanceMinutes(120);
    fixture.log.purgeExpired();
    QCOMPARE(fixture.kept(account), 0);
    QVERIFY(fixture.log.append(account, u"message.created"_s, {}).id > last);
}

void EventLogTest::databaseFromBeforeTheLogIsUpgraded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"tovana.sqlite3"_s);
    qint64 account = 0;
    qint64 message = 0;
    {
        Fixture fixture({}, path);
        account = fixture.addAccount(u"old@example.com"_s);
        message = MessageStore(fixture.database).create(account, std::nullopt, u"旧消息"_s, {}, u"info"_s, u"旧系统"_s, *fixture.now).id;
    }
    {
        // Taken back to the shape a data directory had before the log.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"downgrade"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString &statement : {u"DROP TABLE account_events"_s, u"ALTER TABLE accounts DROP COLUMN last_event_id"_s, u"PRAGMA user_version = 1"_s}) {
            // Declared inside the loop, so no statement is still open when the next one runs or
            // the connection closes.
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(statement));
        }
        db.close();
    }
    // Outside the block, because Qt wants no database or query handle alive when a connection is
    // removed.
    QSqlDatabase::removeDatabase(u"downgrade"_s);

    // Opened twice: the second start finds nothing left to do, and goes on
    // from the first one's events.
    qint64 previous = 0;
    for (int start = 0; start < 2; ++start) {
        // Both starts begin at the same fixed time, so the first start's event has age zero on the
        // second and cannot have expired.
        Fixture fixture({}, path);
        QVERIFY(MessageStore(fixture.database).find(account, message));
        const LoggedEvent event = fixture.log.append(account, u"message.read"_s, {});
        QVERIFY(event.id > previous);
        previous = event.id;
        // One event on the first start and two on the second, since both append to the same file.
        QCOMPARE(fixture.log.after(account, 0, 10).size(), start + 1);
        QSqlQuery version = fixture.database.prepare(u"PRAGMA user_version"_s);
        Database::exec(version);
        QVERIFY(version.next());
        QCOMPARE(version.value(0).toInt(), 2);
    }
}

QTEST_GUILESS_MAIN(EventLogTest)
#include "tst_eventlog.moc"
