#include "awaittask.h"
#include "platform/linux/secretservicecredentialstore.h"
#include "platform/storageerror.h"
#include "privatebus.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Entries = QMap<QString, QString>;

namespace
{
const QStringList sessionKeys{u"access_token"_s, u"refresh_token"_s, u"session_last_renewed_at"_s};

// The Secret Service calls made on the bus while one of these lives, by
// method name; the library's too, which it sends to the service's unique name.
class SecretServiceCalls
{
public:
    explicit SecretServiceCalls(const QString &busAddress)
    {
        m_monitor.start(u"dbus-monitor"_s, {u"--address"_s, busAddress, u"type='method_call'"_s});
        // The monitor reports losing its own name once it watches the bus.
        QTRY_VERIFY_WITH_TIMEOUT((m_output += m_monitor.readAllStandardOutput()).contains("member=NameLost"), 5000);
    }
    ~SecretServiceCalls()
    {
        m_monitor.kill();
        m_monitor.waitForFinished();
    }

    // How often each method was called so far.
    QMap<QString, int> counts()
    {
        // What the bus delivered before the call ended reaches the monitor right after it.
        QTest::qWait(100);
        m_output += m_monitor.readAllStandardOutput();
        QMap<QString, int> counts;
        for (const QByteArray &line : m_output.split('\n')) {
            if (line.startsWith("method call") && line.contains("interface=org.freedesktop.Secret.")) {
                ++counts[QString::fromUtf8(line.mid(line.indexOf("member=") + 7))];
            }
        }
        return counts;
    }

private:
    QProcess m_monitor;
    QByteArray m_output;
};

// A Secret Service that takes every call and never answers, as a hung keyring does.
class SilentSecretService final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};
}

// The session's keys read back at start-up: gnome-keyring on a bus of the
// test's own, holding what the keychain library wrote.
class SecretServiceCredentialStoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<PrivateBus> m_bus;
    QProcess m_keyring;
    std::unique_ptr<SecretServiceCredentialStore> m_store;

    QDBusConnection keyringClient() { return m_bus->connect(u"test-%1"_s.arg(++m_connections)); }
    int m_connections = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->error()));
        // Read by Qt and by the keychain library when they first use the session bus, below.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());

        QDir(m_home.path()).mkpath(u"run"_s);
        QFile::setPermissions(m_home.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, m_home.path());
        environment.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_home.filePath(u"run"_s));
        m_keyring.setProcessEnvironment(environment);
        m_keyring.start(u"gnome-keyring-daemon"_s, {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
        QVERIFY2(m_keyring.waitForStarted(), "gnome-keyring-daemon (Debian package gnome-keyring) did not start");
        // An empty password makes and unlocks a fresh login keyring.
        m_keyring.write("\n");
        m_keyring.closeWriteChannel();
        QDBusConnection bus = keyringClient();
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(u"org.freedesktop.secrets"_s), 10000);

        m_store = std::make_unique<SecretServiceCredentialStore>(std::make_unique<KeychainCredentialStore>(u"tovana"_s), QDBusConnection::sessionBus());
    }

    void cleanupTestCase()
    {
        m_keyring.terminate();
        m_keyring.waitForFinished();
    }

    void init()
    {
        // The last tests stop the keyring: there is nothing left to clear.
        if (m_keyring.state() != QProcess::Running) {
            return;
        }
        for (const QString &key : sessionKeys) {
            awaitTask(m_store->remove(key));
        }
    }

    void readsWhatTheLibraryWroteInOneBatch_data()
    {
        QTest::addColumn<Entries>("stored");
        QTest::addRow("the whole session") << Entries{
            {u"access_token"_s, u"访问-a.b.c"_s}, {u"refresh_token"_s, u"r-1"_s}, {u"session_last_renewed_at"_s, u"2026-12-17T08:00:00.000Z"_s}};
        QTest::addRow("a key missing") << Entries{{u"access_token"_s, u"a-2"_s}, {u"refresh_token"_s, u"r-2"_s}};
        QTest::addRow("signed out") << Entries{};
    }

    void readsWhatTheLibraryWroteInOneBatch()
    {
        QFETCH(Entries, stored);
        for (auto entry = stored.cbegin(); entry != stored.cend(); ++entry) {
            awaitTask(m_store->write(entry.key(), entry.value()));
        }
        // The same keys under another service name are another application's.
        KeychainCredentialStore otherApplication(u"tovana-other"_s);
        for (const QString &key : sessionKeys) {
            awaitTask(otherApplication.write(key, u"not ours"_s));
        }

        SecretServiceCalls calls(m_bus->address());
        QCOMPARE(awaitTask(m_store->readMany(sessionKeys)), stored);

        // One search per key sent together, and one GetSecrets for all that
        // were found; the library's lookups would search and fetch key by key.
        const QMap<QString, int> counts = calls.counts();
        QCOMPARE(counts.value(u"SearchItems"_s), sessionKeys.size());
        QCOMPARE(counts.value(u"GetSecrets"_s), stored.isEmpty() ? 0 : 1);
        for (const QString &key : sessionKeys) {
            awaitTask(otherApplication.remove(key));
        }
    }

    // No prompter runs on this bus, so every prompt to unlock ends dismissed:
    // the person refusing, which the library answers with nothing found.
    void lockedItemsAreLeftToTheLibrarysPrompt()
    {
        const Entries stored{{u"access_token"_s, u"a-3"_s}, {u"refresh_token"_s, u"r-3"_s}};
        for (auto entry = stored.cbegin(); entry != stored.cend(); ++entry) {
            awaitTask(m_store->write(entry.key(), entry.value()));
        }
        QDBusConnection bus = keyringClient();
        const QDBusReply<QDBusObjectPath> collection = bus.call(
            QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service"_s, u"ReadAlias"_s)
            << u"default"_s);
        QVERIFY2(collection.isValid(), qPrintable(collection.error().message()));
        QDBusMessage lock
            = QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service"_s, u"Lock"_s);
        lock << QVariant::fromValue(QList<QDBusObjectPath>{collection.value()});
        const QDBusMessage locked = bus.call(lock);
        QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

        SecretServiceCalls calls(m_bus->address());
        QCOMPARE(awaitTask(m_store->readMany(sessionKeys)), Entries{});
        const QMap<QString, int> counts = calls.counts();
        QCOMPARE(counts.value(u"GetSecrets"_s), 0);
        QVERIFY(counts.value(u"Prompt"_s) > 0);
    }

    void aMissingKeyringIsReportedAsTheLibraryReportsIt()
    {
        m_keyring.terminate();
        QVERIFY(m_keyring.waitForFinished());
        QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(m_store->readMany(sessionKeys)));
    }

    // Reported when the first wait runs out: the library would wait again for every key.
    void aKeyringThatNeverAnswersIsReportedAtOnce()
    {
        m_keyring.terminate();
        m_keyring.waitForFinished();
        QDBusConnection service = keyringClient();
        QTRY_VERIFY(!service.interface()->isServiceRegistered(u"org.freedesktop.secrets"_s));
        SilentSecretService silent;
        QVERIFY(service.registerVirtualObject(u"/org/freedesktop/secrets"_s, &silent));
        QVERIFY(service.registerService(u"org.freedesktop.secrets"_s));
        SecretServiceCredentialStore store(std::make_unique<KeychainCredentialStore>(u"tovana"_s), QDBusConnection::sessionBus(),
                                           std::chrono::milliseconds(300));

        QElapsedTimer waited;
        waited.start();
        try {
            awaitTask(store.readMany(sessionKeys));
            QFAIL("a keyring that never answers was read");
        } catch (const StorageError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"did not answer"_s), error.what());
        }
        QVERIFY2(waited.elapsed() < 2000, qPrintable(QString::number(waited.elapsed())));
        service.unregisterService(u"org.freedesktop.secrets"_s);
    }
};

QTEST_GUILESS_MAIN(SecretServiceCredentialStoreTest)
#include "tst_secretservicecredentialstore.moc"
