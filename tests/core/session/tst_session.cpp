/*
 * Runs the session against an in-memory credential store, an in-memory preferences store and a
 * clock set by hand. A test seeds the entries of the two stores, loads a session from them,
 * perhaps saves or clears it, then compares the session's answers with what the stores hold and
 * with the log of reads and writes. The credential store is where tokens belong; the preferences
 * are the legacy place that a load migrates from. Delays and failures switched on in the
 * credential store show how load and save behave when answers come late or not at all. The last
 * test covers the timestamp text in which the renewal time is stored.
 */
#include "awaittask.h"
#include "fakeplatform.h"
#include "session/isotimestamp.h"
#include "platform/storageerror.h"
#include "session/session.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using Entries = QMap<QString, QString>;

// The tests run with TZ=Asia/Shanghai (UTC+8, no daylight saving), so local midnight is a fixed UTC time.
class SessionTest : public QObject
{
    Q_OBJECT

    MemoryCredentialStore m_store;
    MemoryPreferencesStore m_preferences;
    // Not reset by init(), so a test whose outcome depends on the time sets it itself.
    FakeClock m_clock;

    // The session works on the members themselves, so a second load within a test finds what the
    // first session left there, like a restart of the client. A failed load comes out of here as
    // an exception.
    std::unique_ptr<Session> load() { return awaitTask(Session::load(&m_store, &m_preferences, &m_clock)); }

    // Keeps the moment and changes only its expression: 2026-03-10T17:00:00Z becomes 01:00 on 11
    // March.
    static QDateTime local(const QString &text) { return QDateTime::fromString(text, Qt::ISODate).toLocalTime(); }

private Q_SLOTS:
    // Qt Test calls this before every data row as well, so entries, log, delays and failures set
    // for one row do not reach the next.
    void init()
    {
        m_store = {};
        m_preferences = {};
    }

    void loadAndMigrate_data()
    {
        // The first two columns are the stores before the load, the next two the same stores after
        // it.
        QTest::addColumn<Entries>("secure");
        QTest::addColumn<Entries>("legacy");
        QTest::addColumn<Entries>("secureAfter");
        QTest::addColumn<Entries>("legacyAfter");
        QTest::addColumn<bool>("signedIn");

        const Entries both{{u"access_token"_s, u"sa"_s}, {u"refresh_token"_s, u"sr"_s}};
        const Entries legacy{{u"access_token"_s, u"la"_s}, {u"refresh_token"_s, u"lr"_s}, {u"session_last_renewed_at"_s, u"2026-01-02T03:04:05.006Z"_s}};

        // A complete secure pair stops the migration altogether: even the legacy renewal time is
        // not copied, so this session has none.
        QTest::addRow("secure tokens win, legacy copy stays") << both << legacy << both << legacy << true;
        // The lone "sa" gives way to "la", so that tokens of two different pairs are not combined.
        QTest::addRow("half a secure pair is replaced by the legacy pair") << Entries{{u"access_token"_s, u"sa"_s}} << legacy << legacy << Entries{} << true;
        // The tokens move, but the time is filled in only where the secure store has none: 5 May
        // stays, 2 January is dropped with the legacy copy.
        QTest::addRow("secure renewal time is kept over the legacy one")
            << Entries{{u"session_last_renewed_at"_s, u"2026-05-05T00:00:00.000Z"_s}} << legacy
            << Entries{{u"access_token"_s, u"la"_s}, {u"refresh_token"_s, u"lr"_s}, {u"session_last_renewed_at"_s, u"2026-05-05T00:00:00.000Z"_s}} << Entries{}
            << true;
        // Presence decides about migrating, content about being signed in: the empty strings are
        // moved and still give no signed-in session.
        QTest::addRow("empty legacy tokens count as present") << Entries{} << Entries{{u"access_token"_s, u""_s}, {u"refresh_token"_s, u""_s}}
                                                              << Entries{{u"access_token"_s, u""_s}, {u"refresh_token"_s, u""_s}} << Entries{} << false;
        // An incomplete legacy pair is neither moved nor removed.
        QTest::addRow("one legacy token is not enough")
            << Entries{} << Entries{{u"access_token"_s, u"la"_s}} << Entries{} << Entries{{u"access_token"_s, u"la"_s}} << false;
        QTest::addRow("nothing stored") << Entries{} << Entries{} << Entries{} << Entries{} << false;
    }

    void loadAndMigrate()
    {
        QFETCH(Entries, secure);
        QFETCH(Entries, legacy);
        QFETCH(Entries, secureAfter);
        QFETCH(Entries, legacyAfter);
        QFETCH(bool, signedIn);
        m_store.entries = secure;
        m_preferences.entries = legacy;

        const auto session = load();

        QCOMPARE(m_store.entries, secureAfter);
        QCOMPARE(m_preferences.entries, legacyAfter);
        QCOMPARE(session->isSignedIn(), signedIn);
        // value() returns an empty string for a missing key too, so contains() has to tell "no
        // token" from "an empty token"; the row with empty legacy tokens expects the latter.
        QCOMPARE(session->accessToken(), secureAfter.contains(u"access_token"_s) ? std::optional(secureAfter.value(u"access_token"_s)) : std::nullopt);
        QCOMPARE(session->refreshToken(), secureAfter.contains(u"refresh_token"_s) ? std::optional(secureAfter.value(u"refresh_token"_s)) : std::nullopt);
        const auto renewed = secureAfter.value(u"session_last_renewed_at"_s);
        QCOMPARE(session->lastRenewedAt(), renewed.isEmpty() ? std::nullopt : parseIsoTimestamp(renewed));
    }

    void migrationWritesTokensBeforeTheRenewalTime()
    {
        // The renewal time "x" is no timestamp, yet it is copied as it stands: migration does not
        // parse it.
        m_preferences.entries = {{u"access_token"_s, u"la"_s}, {u"refresh_token"_s, u"lr"_s}, {u"session_last_renewed_at"_s, u"x"_s}};
        load();
        QCOMPARE(m_store.log,
                 QStringList({u"read access_token"_s, u"read refresh_token"_s, u"read session_last_renewed_at"_s, u"write access_token"_s,
                              u"write refresh_token"_s, u"write session_last_renewed_at"_s}));
    }

    // Bad text in the renewal time does not fail the load. It counts as no renewal time, which
    // makes a signed-in session due.
    void unparsableRenewalTimeNeedsRenewal()
    {
        m_store.entries = {{u"access_token"_s, u"a"_s}, {u"refresh_token"_s, u"r"_s}, {u"session_last_renewed_at"_s, u"yesterday"_s}};
        const auto session = load();
        QVERIFY(!session->lastRenewedAt());
        QVERIFY(session->needsDailyRenewal());
    }

    // A store that cannot be reached must not pass for an empty one, which would look like being
    // signed out.
    void unreachableKeyringFailsTheLoad()
    {
        m_store.unavailable = true;
        QVERIFY_THROWS_EXCEPTION(std::exception, load());
    }

    // The three reads are asked for together; whichever answers last, the
    // session is the one stored.
    void readsAreInFlightTogether_data()
    {
        QTest::addColumn<QString>("lateKey");
        QTest::addRow("access token late") << u"access_token"_s;
        QTest::addRow("refresh token late") << u"refresh_token"_s;
        QTest::addRow("renewal time late") << u"session_last_renewed_at"_s;
    }

    void readsAreInFlightTogether()
    {
        QFETCH(QString, lateKey);
        m_store.entries = {{u"access_token"_s, u"a"_s}, {u"refresh_token"_s, u"r"_s}, {u"session_last_renewed_at"_s, u"2026-01-02T03:04:05.006Z"_s}};
        // Every read takes a while, so one that waited for the one before would never overlap it.
        for (const QString &key : m_store.entries.keys()) {
            // The late key answers about 40 ms after the other two, so each row has another read
            // finishing last.
            m_store.readDelays.insert(key, std::chrono::milliseconds(key == lateKey ? 50 : 10));
        }

        const auto session = load();

        // Three at once is reached only if the last read starts before the first has answered.
        QCOMPARE(m_store.mostReadsInFlight, 3);
        QCOMPARE(m_store.readsInFlight, 0);
        QCOMPARE(session->accessToken(), std::optional(u"a"_s));
        QCOMPARE(session->refreshToken(), std::optional(u"r"_s));
        QCOMPARE(session->lastRenewedAt(), parseIsoTimestamp(u"2026-01-02T03:04:05.006Z"_s));
    }

    // A failed read fails the load with the failure of the first key in
    // order, as reading them one by one would, whatever order the answers
    // come in; the load ends only once every read has answered, and nothing
    // is migrated.
    void aFailedReadFailsTheLoad_data()
    {
        // The keys whose reads fail, the key that answers late (empty for none), and the message
        // the load must throw.
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("lateKey");
        QTest::addColumn<QString>("reported");
        QTest::addRow("refresh token fails") << QStringList{u"refresh_token"_s} << QString() << u"cannot read refresh_token"_s;
        QTest::addRow("renewal time fails while the access token is late")
            << QStringList{u"session_last_renewed_at"_s} << u"access_token"_s << u"cannot read session_last_renewed_at"_s;
        // The refresh token's failure is known some 50 ms earlier, but the access token comes
        // first in order and is the one reported.
        QTest::addRow("access token fails late, refresh token fails first")
            << QStringList{u"access_token"_s, u"refresh_token"_s} << u"access_token"_s << u"cannot read access_token"_s;
    }

    void aFailedReadFailsTheLoad()
    {
        QFETCH(QStringList, failing);
        QFETCH(QString, lateKey);
        QFETCH(QString, reported);
        // A complete legacy pair, which would be migrated if a failed read were taken for a
        // missing token.
        m_preferences.entries = {{u"access_token"_s, u"la"_s}, {u"refresh_token"_s, u"lr"_s}};
        m_store.failingReads = QSet<QString>(failing.cbegin(), failing.cend());
        if (!lateKey.isEmpty()) {
            m_store.readDelays.insert(lateKey, std::chrono::milliseconds(50));
        }

        // Caught by hand because the message matters, not just the type. If nothing is thrown this
        // stays empty and the comparison fails.
        QString thrown;
        try {
            load();
        } catch (const StorageError &error) {
            thrown = QString::fromUtf8(error.what());
        }

        QCOMPARE(thrown, reported);
        QCOMPARE(m_store.readsInFlight, 0);
        // Three reads and no write: the failure stopped the load before any migration.
        QCOMPARE(m_store.log, (QStringList{u"read access_token"_s, u"read refresh_token"_s, u"read session_last_renewed_at"_s}));
        QCOMPARE(m_preferences.entries.size(), 2);
    }

    void isSignedIn_data()
    {
        QTest::addColumn<Entries>("secure");
        QTest::addColumn<bool>("signedIn");
        QTest::addRow("both tokens") << Entries{{u"access_token"_s, u"a"_s}, {u"refresh_token"_s, u"r"_s}} << true;
        QTest::addRow("empty access token") << Entries{{u"access_token"_s, u""_s}, {u"refresh_token"_s, u"r"_s}} << false;
        QTest::addRow("empty refresh token") << Entries{{u"access_token"_s, u"a"_s}, {u"refresh_token"_s, u""_s}} << false;
        QTest::addRow("no refresh token") << Entries{{u"access_token"_s, u"a"_s}} << false;
    }

    void isSignedIn()
    {
        QFETCH(Entries, secure);
        QFETCH(bool, signedIn);
        m_store.entries = secure;
        QCOMPARE(load()->isSignedIn(), signedIn);
    }

    void needsDailyRenewal_data()
    {
        QTest::addColumn<QString>("renewedAt"); // stored text; empty for none
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        // 2026-03-09T23:59 local is 15:59 UTC.
        QTest::addRow("23:59 yesterday, now midnight") << u"2026-03-09T15:59:00.000Z"_s << local(u"2026-03-10T00:00:00+08:00"_s) << true;
        // 16:01 UTC on the 9th is 00:01 local on the 10th, the same local day as now.
        QTest::addRow("00:01 today, now 23:59") << u"2026-03-09T16:01:00.000Z"_s << local(u"2026-03-10T23:59:59+08:00"_s) << false;
        // One second later than the row above, and the local day has turned.
        QTest::addRow("00:01 today, now next midnight") << u"2026-03-09T16:01:00.000Z"_s << local(u"2026-03-11T00:00:00+08:00"_s) << true;
        // 15:00 UTC is 23:00 local on the 10th, 17:00 UTC is 01:00 on the 11th. Comparing UTC
        // dates would find nothing due.
        QTest::addRow("same UTC day, another local day") << u"2026-03-10T15:00:00.000Z"_s << local(u"2026-03-10T17:00:00Z"_s) << true;
        // Both are 12:00 local on 10 March, so the year has to be compared too.
        QTest::addRow("a year later, same month and day") << u"2025-03-10T04:00:00.000Z"_s << local(u"2026-03-10T12:00:00+08:00"_s) << true;
        QTest::addRow("never renewed") << QString() << local(u"2026-03-10T12:00:00+08:00"_s) << true;
    }

    void needsDailyRenewal()
    {
        QFETCH(QString, renewedAt);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        m_store.entries = {{u"access_token"_s, u"a"_s}, {u"refresh_token"_s, u"r"_s}};
        // For "never renewed" the key is left out rather than stored with empty text.
        if (!renewedAt.isEmpty()) {
            m_store.entries.insert(u"session_last_renewed_at"_s, renewedAt);
        }
        m_clock.current = now;
        QCOMPARE(load()->needsDailyRenewal(), due);
    }

    // No renewal time alone does not make a session due; without tokens there is nothing to renew.
    void signedOutNeverNeedsRenewal() { QVERIFY(!load()->needsDailyRenewal()); }

    void saveStoresStampsAndNotifies()
    {
        // A lone legacy token is not migrated by the load, so both leftovers are still there for
        // the save to remove.
        m_preferences.entries = {{u"access_token"_s, u"old"_s}, {u"session_last_renewed_at"_s, u"old"_s}};
        m_clock.current = QDateTime::fromString(u"2026-12-16T09:30:01.250+08:00"_s, Qt::ISODateWithMs);
        const auto session = load();
        bool signedInWhenNotified = false;
        int notifications = 0;
        // The slot asks the session while the signal is being delivered, which shows that the new
        // tokens are in place before listeners hear of them.
        connect(session.get(), &Session::changed, this, [&] {
            ++notifications;
            signedInWhenNotified = session->isSignedIn();
        });

        awaitTask(session->save(u"A"_s, u"R"_s));

        QCOMPARE(notifications, 1);
        QVERIFY(signedInWhenNotified);
        QCOMPARE(m_store.entries,
                 Entries({{u"access_token"_s, u"A"_s}, {u"refresh_token"_s, u"R"_s}, {u"session_last_renewed_at"_s, u"2026-12-16T01:30:01.250Z"_s}}));
        // Skips the three reads of the load. The refresh token goes first, the reverse of the
        // migration's order; the test of interrupted saves depends on it.
        QCOMPARE(m_store.log.mid(3), QStringList({u"write refresh_token"_s, u"write access_token"_s, u"write session_last_renewed_at"_s}));
        QVERIFY(m_preferences.entries.isEmpty());
        // Comparing two QDateTime values compares moments whatever their zone, so UTC needs a
        // check of its own.
        QCOMPARE(session->lastRenewedAt()->timeSpec(), Qt::UTC);
        QCOMPARE(*session->lastRenewedAt(), m_clock.current);
    }

    // The refresh token a save replaces is already spent at the service: a
    // keyring failing part way must never leave it beside a newer access token.
    void interruptedSaveLeavesAPairThatStillWorks_data()
    {
        // How many writes succeed before the store fails, then the pair it must hold afterwards.
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("accessToken");
        QTest::addColumn<QString>("refreshToken");
        QTest::addRow("nothing written") << 0 << u"A1"_s << u"R1"_s;
        // The old access token beside the new refresh token: R2 is unspent, so it can still fetch
        // another pair.
        QTest::addRow("after the refresh token") << 1 << u"A1"_s << u"R2"_s;
        // Only the renewal time is missing here, and the save still counts as failed.
        QTest::addRow("after both tokens") << 2 << u"A2"_s << u"R2"_s;
    }

    void interruptedSaveLeavesAPairThatStillWorks()
    {
        QFETCH(int, writes);
        QFETCH(QString, accessToken);
        QFETCH(QString, refreshToken);
        m_store.entries = {{u"access_token"_s, u"A1"_s}, {u"refresh_token"_s, u"R1"_s}, {u"session_last_renewed_at"_s, u"2026-01-01T00:00:00.000Z"_s}};
        const auto session = load();
        QSignalSpy changed(session.get(), &Session::changed);
        // Set only once the session is loaded, so the count starts with the writes of the save.
        m_store.writesBeforeFailure = writes;

        QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(session->save(u"A2"_s, u"R2"_s)));

        QCOMPARE(m_store.entries.value(u"access_token"_s), accessToken);
        QCOMPARE(m_store.entries.value(u"refresh_token"_s), refreshToken);
        // A save that failed is not announced, even when both tokens were written.
        QVERIFY(changed.isEmpty());
        m_store.writesBeforeFailure = -1;
        // Loads anew from what the broken save left, as the next start of the client would.
        QVERIFY(load()->isSignedIn());
    }

    void clearForgetsEverythingAndNotifies()
    {
        m_store.entries = {{u"access_token"_s, u"a"_s}, {u"refresh_token"_s, u"r"_s}, {u"session_last_renewed_at"_s, u"2026-01-01T00:00:00.000Z"_s}};
        const auto session = load();
        // Clearing has to reach the legacy store too: a full pair left there would be migrated by
        // the next load and sign the person in again.
        m_preferences.entries = {{u"refresh_token"_s, u"legacy"_s}};
        QSignalSpy changed(session.get(), &Session::changed);

        awaitTask(session->clear());

        QCOMPARE(changed.count(), 1);
        QVERIFY(m_store.entries.isEmpty());
        QVERIFY(m_preferences.entries.isEmpty());
        QVERIFY(!session->accessToken() && !session->refreshToken() && !session->lastRenewedAt());
    }

    void isoTimestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment"); // invalid when the text must be refused
        const QDateTime utc(QDate(2026, 12, 16), QTime(1, 2, 3, 4), Qt::UTC);
        QTest::addRow("milliseconds and Z") << u"2026-12-16T01:02:03.004Z"_s << utc;
        // Digits beyond the milliseconds are cut off: .004567 is read as 4 ms.
        QTest::addRow("microseconds") << u"2026-12-16T01:02:03.004567Z"_s << utc;
        QTest::addRow("offset") << u"2026-12-16T09:02:03.004+08:00"_s << utc;
        // 09:02 in the tests' zone, UTC+8, is 01:02 UTC.
        QTest::addRow("no zone is local time") << u"2026-12-16T09:02:03.004"_s << utc;
        QTest::addRow("not a date") << u"yesterday"_s << QDateTime();
        // Refused, not rolled over into March.
        QTest::addRow("impossible day") << u"2026-02-30T00:00:00Z"_s << QDateTime();
    }

    void isoTimestamps()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        const auto parsed = parseIsoTimestamp(text);
        QCOMPARE(parsed.has_value(), moment.isValid());
        if (parsed) {
            QCOMPARE(*parsed, moment);
            // Every row that parses names the same moment, so one text fits them all: whatever
            // form was read, it is written in UTC with three decimals and Z.
            QCOMPARE(formatIsoTimestamp(*parsed), u"2026-12-16T01:02:03.004Z"_s);
        }
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
