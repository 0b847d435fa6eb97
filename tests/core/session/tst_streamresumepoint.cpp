#include "awaittask.h"
#include "fakeplatform.h"
#include "session/session.h"
#include "session/streamresumepoint.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Where the message stream resumes at the next start belongs to the account
// signed in: it is kept in the plain preferences while signed in, and goes
// with the session, so that another account never resumes from it.
class StreamResumePointTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptWhileSignedInAndForgottenAtSignOut()
    {
        MemoryCredentialStore store;
        store.entries = {{u"access_token"_s, u"A1"_s}, {u"refresh_token"_s, u"R1"_s}};
        MemoryPreferencesStore preferences;
        FakeClock clock;
        std::unique_ptr<Session> session = awaitTask(Session::load(&store, &preferences, &clock));
        StreamResumePoint point(&preferences, session.get());
        QCOMPARE(point.load(), std::nullopt);

        point.save(42);
        QCOMPARE(preferences.entries.value(StreamResumePoint::preferencesKey), u"42"_s);
        // A later run reads what this one kept.
        QCOMPARE(StreamResumePoint(&preferences, session.get()).load(), std::optional<qint64>(42));

        awaitTask(session->clear());
        QVERIFY(!preferences.entries.contains(StreamResumePoint::preferencesKey));
        // Nothing is kept for nobody.
        point.save(43);
        QCOMPARE(point.load(), std::nullopt);
    }

    void whatCannotBeAPositionIsNone_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addRow("text") << u"abc"_s;
        QTest::addRow("negative") << u"-5"_s;
        QTest::addRow("empty") << QString();
    }

    void whatCannotBeAPositionIsNone()
    {
        QFETCH(QString, kept);
        MemoryPreferencesStore preferences;
        preferences.entries.insert(StreamResumePoint::preferencesKey, kept);
        QCOMPARE(StreamResumePoint(&preferences, nullptr).load(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(StreamResumePointTest)
#include "tst_streamresumepoint.moc"
